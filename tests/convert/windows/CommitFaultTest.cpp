// The commit of an output and its header, as the command line makes it, with each of the commit's
// Win32 calls failing in turn, once per run: the calls' import entries (the converter's code is linked
// into this program) are pointed at wrappers that count them and fail the n-th. Each run ends with both
// files new, or both as they were; and besides them only files the replacements name as left.

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "WindowsChild.h"
#include "convert/Errors.h"
#include "convert/files/FileReplacement.h"
#include "convert/files/TextOutputFile.h"
#include "convert/files/windows/WideText.h"

extern "C" void* __imp_CreateFileW;
extern "C" void* __imp_GetFileAttributesW;
extern "C" void* __imp_ReplaceFileW;
extern "C" void* __imp_MoveFileExW;
extern "C" void* __imp_DeleteFileW;
extern "C" void* __imp_CreateHardLinkW;
extern "C" void* __imp_FlushFileBuffers;
extern "C" void* __imp_SetFileAttributesW;

namespace tabulix::test {
namespace {

namespace fs = std::filesystem;

// While armed: each call counted by name, and the n-th of the one named failing.
struct Faults {
    static inline bool armed = false;
    static inline std::map<std::string, int> counts;
    static inline std::string failing;
    static inline int nth = 0;
    static bool Fail(const char* call) {
        if (!armed)
            return false;
        const int n = ++counts[call];
        return call == failing && n == nth;
    }
};

// One import's entry pointed at a wrapper of the call's own type for as long as this lives.
template <void** Entry, class Call>
struct Redirected;
template <void** Entry, class R, class... Args>
struct Redirected<Entry, R(WINAPI*)(Args...)> {
    using Call = R(WINAPI*)(Args...);
    Redirected(const char* name, R failure) {
        name_ = name;
        failure_ = failure;
        original_ = reinterpret_cast<Call>(*Entry);
        Point(reinterpret_cast<void*>(&Wrapper));
    }
    ~Redirected() { Point(reinterpret_cast<void*>(original_)); }
    Redirected(const Redirected&) = delete;
    Redirected& operator=(const Redirected&) = delete;

  private:
    static R WINAPI Wrapper(Args... args) {
        if (Faults::Fail(name_)) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return failure_;
        }
        return original_(args...);
    }
    static void Point(void* to) {
        DWORD previous = 0;
        ::VirtualProtect(Entry, sizeof *Entry, PAGE_READWRITE, &previous);
        *Entry = to;
        ::VirtualProtect(Entry, sizeof *Entry, previous, &previous);
    }
    static inline const char* name_ = nullptr;
    static inline R failure_{};
    static inline Call original_ = nullptr;
};

struct AllRedirected {
    Redirected<&__imp_CreateFileW, decltype(&::CreateFileW)> createFile{"CreateFileW", INVALID_HANDLE_VALUE};
    Redirected<&__imp_GetFileAttributesW, decltype(&::GetFileAttributesW)> attributes{
        "GetFileAttributesW", INVALID_FILE_ATTRIBUTES};
    Redirected<&__imp_ReplaceFileW, decltype(&::ReplaceFileW)> replace{"ReplaceFileW", FALSE};
    Redirected<&__imp_MoveFileExW, decltype(&::MoveFileExW)> move{"MoveFileExW", FALSE};
    Redirected<&__imp_DeleteFileW, decltype(&::DeleteFileW)> remove{"DeleteFileW", FALSE};
    Redirected<&__imp_CreateHardLinkW, decltype(&::CreateHardLinkW)> link{"CreateHardLinkW", FALSE};
    Redirected<&__imp_FlushFileBuffers, decltype(&::FlushFileBuffers)> flush{"FlushFileBuffers", FALSE};
    Redirected<&__imp_SetFileAttributesW, decltype(&::SetFileAttributesW)> setAttributes{"SetFileAttributesW",
                                                                                         FALSE};
};

OutputTarget Written(const fs::path& path, const std::string& text) {
    OutputTarget target = OpenOutput(Utf8FromWide(path.wstring()), NewFile::ThroughTemporary);
    TextOutputFile output(std::move(target.fd));
    output.Write(text);
    output.Close();
    return target;
}

std::map<std::wstring, std::string> Files(const TempDir& dir) {
    std::map<std::wstring, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        files[entry.path().filename().wstring()] = ReadFile(entry.path());
    return files;
}

// The names a replacement tells as left, as the command line would name them.
void AddLeft(std::set<std::wstring>& left, const FileReplacement& replacement) {
    for (const std::string* name :
         {&replacement.OldName(), &replacement.NewLeft(), &replacement.LeftTemporary()}) {
        if (!name->empty())
            left.insert(fs::path(WideFromUtf8(*name)).filename().wstring());
    }
}

// The command line's commit: the header, then the output, each old file kept aside until both are in
// place; on a failure those in place are put back. What the replacements say is left, by name.
std::set<std::wstring> CommitPair(OutputTarget& header, OutputTarget& output) {
    std::vector<FileReplacement*> committed;
    std::set<std::wstring> left;
    try {
        const ReplacementLock lock({header.replacement.get(), output.replacement.get()});
        for (OutputTarget* target : {&header, &output}) {
            try {
                target->replacement->Commit(true);
            } catch (...) {
                AddLeft(left, *target->replacement);
                throw;
            }
            committed.push_back(target->replacement.get());
        }
        for (FileReplacement* replacement : committed) {
            try {
                replacement->DropOld();
            } catch (const EInOutError&) {
                AddLeft(left, *replacement);
            }
        }
    } catch (const EInOutError&) {
        for (auto it = committed.rbegin(); it != committed.rend(); ++it) {
            (*it)->PutBack();
            AddLeft(left, **it);
        }
    }
    for (OutputTarget* target : {&header, &output}) {
        try {
            target->replacement->Discard();
        } catch (const EInOutError&) {
            AddLeft(left, *target->replacement);
        }
    }
    return left;
}

TEST(WindowsCommitFaults, EachCallFailingInTurnLeavesOnePairAndNamesWhatIsLeft) {
    const std::map<std::wstring, std::string> before = {{L"out.C", "old text"}, {L"out.h", "old header"}};
    const std::map<std::wstring, std::string> after = {{L"out.C", "new text"}, {L"out.h", "new header"}};
    const auto run = [&](const std::string& failing, int nth, std::set<std::wstring>& left) {
        TempDir dir;
        for (const auto& [name, text] : before)
            WriteFile(dir.Path() / name, text);
        OutputTarget header = Written(dir.Path() / L"out.h", "new header");
        OutputTarget output = Written(dir.Path() / L"out.C", "new text");
        {
            const AllRedirected redirected;
            Faults::counts.clear();
            Faults::failing = failing;
            Faults::nth = nth;
            Faults::armed = true;
            left = CommitPair(header, output);
            Faults::armed = false;
        }
        header.replacement.reset();
        output.replacement.reset();
        return Files(dir);
    };
    std::set<std::wstring> left;
    ASSERT_EQ(run("", 0, left), after);
    const std::map<std::string, int> calls = Faults::counts;
    for (const char* call : {"ReplaceFileW", "CreateHardLinkW", "DeleteFileW", "FlushFileBuffers"})
        EXPECT_GT(calls.count(call), 0u) << call;
    int putBack = 0;
    for (const auto& [call, times] : calls) {
        for (int n = 1; n <= times; ++n) {
            const std::string which = call + " #" + std::to_string(n);
            std::map<std::wstring, std::string> files = run(call, n, left);
            putBack += files == before;
            if (files == before || files == after)
                continue;
            std::set<std::wstring> others;
            for (auto it = files.begin(); it != files.end();) {
                if (after.contains(it->first)) {
                    ++it;
                    continue;
                }
                others.insert(it->first);
                it = files.erase(it);
            }
            EXPECT_TRUE(files == after) << which << ": half done or neither pair";
            EXPECT_EQ(others, left) << which;
        }
    }
    // The table reaches the failures it is for: some after the header's commit.
    EXPECT_GT(putBack, 3);
}

}  // namespace
}  // namespace tabulix::test
