// Replacement through a temporary file on Windows: the old file kept byte for byte until the commit,
// its attributes after it, the old file put back or dropped, and no temporary file left in any case; the
// lock that makes runs writing into one folder take turns.

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "WindowsChild.h"
#include "convert/ConvertFile.h"
#include "convert/Errors.h"
#include "convert/files/FileReplacement.h"
#include "convert/files/TextOutputFile.h"
#include "convert/files/windows/FileId.h"
#include "convert/files/windows/WideText.h"

// The test program's import entry of FlushFileBuffers, which the converter's calls go through.
extern "C" void* __imp_FlushFileBuffers;

namespace tabulix::test {
namespace {

std::string Utf8(const std::filesystem::path& path) {
    return Utf8FromWide(path.wstring());
}

OutputTarget Written(const std::filesystem::path& path, const std::string& text) {
    OutputTarget target = OpenOutput(Utf8(path), NewFile::ThroughTemporary);
    TextOutputFile output(std::move(target.fd));
    output.Write(text);
    output.Close();
    return target;
}

TEST(WindowsReplacement, TheOldFileStaysUntilTheCommitAndKeepsItsAttributes) {
    TempDir dir;
    const std::filesystem::path path = dir / L"\u8868.C";
    WriteFile(path, "old\r\n");
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    OutputTarget target = Written(path, "new\n\x1A");
    ASSERT_TRUE(target.replacement);
    EXPECT_EQ(ReadFile(path), "old\r\n");
    EXPECT_FALSE(target.replacement->SameAsOld());
    target.replacement->Commit(false);
    EXPECT_EQ(ReadFile(path), "new\n\x1A");
    EXPECT_NE(::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    target.replacement.reset();
    EXPECT_EQ(WideNames(dir.Path()), std::vector<std::wstring>{L"\u8868.C"});
}

// A failure before the commit: the temporary file goes, the old file is as it was.
TEST(WindowsReplacement, AnUncommittedReplacementLeavesNoTemporaryFile) {
    TempDir dir;
    WriteFile(dir / L"out.C", "old");
    {
        OutputTarget target = Written(dir / L"out.C", "old");
        EXPECT_TRUE(target.replacement->SameAsOld());
        EXPECT_EQ(WideNames(dir.Path()).size(), 2u);
    }
    EXPECT_EQ(ReadFile(dir / L"out.C"), "old");
    EXPECT_EQ(WideNames(dir.Path()), std::vector<std::wstring>{L"out.C"});
    // A new name likewise leaves nothing.
    { OutputTarget target = Written(dir / L"new.C", "text"); }
    EXPECT_EQ(WideNames(dir.Path()), std::vector<std::wstring>{L"out.C"});
}

// The console handler removes the temporary file while the program still has it open for writing.
TEST(WindowsReplacement, TheTemporaryFileCanBeRemovedWhileItIsWritten) {
    TempDir dir;
    OutputTarget target = OpenOutput(Utf8(dir / L"out.C"), NewFile::ThroughTemporary);
    TextOutputFile output(std::move(target.fd));
    output.Write("partial");
    const std::vector<std::wstring> names = WideNames(dir.Path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(::DeleteFileW((dir / names[0]).c_str())) << ::GetLastError();
    output.Close();
    target.replacement.reset();
    EXPECT_TRUE(WideNames(dir.Path()).empty());
}

TEST(WindowsReplacement, AnUndoableCommitPutsTheOldFileBackOrDropsIt) {
    TempDir dir;
    WriteFile(dir / L"a.C", "old a");
    OutputTarget a = Written(dir / L"a.C", "new a");
    OutputTarget b = Written(dir / L"b.h", "new b");  // a new name
    a.replacement->Commit(true);
    b.replacement->Commit(true);
    EXPECT_EQ(ReadFile(dir / L"a.C"), "new a");
    EXPECT_FALSE(a.replacement->OldName().empty());
    a.replacement->PutBack();
    b.replacement->PutBack();
    EXPECT_EQ(ReadFile(dir / L"a.C"), "old a");
    EXPECT_EQ(WideNames(dir.Path()), std::vector<std::wstring>{L"a.C"});

    OutputTarget again = Written(dir / L"a.C", "newer");
    again.replacement->Commit(true);
    again.replacement->DropOld();
    EXPECT_EQ(ReadFile(dir / L"a.C"), "newer");
    EXPECT_EQ(WideNames(dir.Path()), std::vector<std::wstring>{L"a.C"});
}

// A commit whose ReplaceFileW fails once the old file has its second name (wine's fails while another
// program has the new text open at all) leaves the old file under its own name only: a rename of the
// second name onto the first would remove nothing. A bare name is replaced like any other.
TEST(WindowsReplacement, AFailedCommitLeavesNoSecondNameOfTheOldFile) {
    TempDir dir;
    WriteFile(dir / L"out.C", "old");
    OutputTarget target = Written(dir / L"out.C", "new");
    std::vector<std::wstring> names = WideNames(dir.Path());
    std::erase(names, L"out.C");
    ASSERT_EQ(names.size(), 1u);
    const HANDLE reader = ::CreateFileW((dir / names[0]).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    bool committed = true;
    try {
        target.replacement->Commit(true);
    } catch (const EInOutError&) {
        committed = false;  // wine's
    }
    ::CloseHandle(reader);
    EXPECT_EQ(ReadFile(dir / L"out.C"), committed ? "new" : "old");
    if (committed)
        target.replacement->DropOld();
    EXPECT_TRUE(target.replacement->OldName().empty());
    target.replacement.reset();
    EXPECT_EQ(WideNames(dir.Path()), std::vector<std::wstring>{L"out.C"});

    // By its bare name, from its folder, twice.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    for (const char* text : {"first", "second"}) {
        OutputTarget bare = Written(L"out.C", text);
        bare.replacement->Commit(true);
        bare.replacement->DropOld();
    }
    std::filesystem::current_path(before);
    EXPECT_EQ(ReadFile(dir / L"out.C"), "second");
    EXPECT_EQ(WideNames(dir.Path()), std::vector<std::wstring>{L"out.C"});
}

// A read-only file is not replaced, and a new name in the window's way is created where it is named.
TEST(WindowsReplacement, AReadOnlyFileIsRefusedAndANewFileIsMadeInPlace) {
    TempDir dir;
    WriteFile(dir / L"ro.C", "kept");
    ASSERT_TRUE(::SetFileAttributesW((dir / L"ro.C").c_str(), FILE_ATTRIBUTE_READONLY));
    try {
        Written(dir / L"ro.C", "new");
        ADD_FAILURE() << "replaced";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Code(), CodeAccessDenied);
    }
    EXPECT_EQ(ReadFile(dir / L"ro.C"), "kept");
    EXPECT_EQ(WideNames(dir.Path()), std::vector<std::wstring>{L"ro.C"});
    ::SetFileAttributesW((dir / L"ro.C").c_str(), FILE_ATTRIBUTE_NORMAL);
    // Made read-only while the text is written: refused at the commit, nothing made for it left.
    {
        OutputTarget late = Written(dir / L"ro.C", "new");
        ASSERT_TRUE(::SetFileAttributesW((dir / L"ro.C").c_str(), FILE_ATTRIBUTE_READONLY));
        EXPECT_THROW(late.replacement->Commit(true), EInOutError);
        EXPECT_TRUE(late.replacement->OldName().empty());
    }
    ::SetFileAttributesW((dir / L"ro.C").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadFile(dir / L"ro.C"), "kept");
    EXPECT_EQ(WideNames(dir.Path()), std::vector<std::wstring>{L"ro.C"});

    OutputTarget target = OpenOutput(Utf8(dir / L"new.C"), NewFile::InPlace);
    EXPECT_FALSE(target.replacement);
    TextOutputFile output(std::move(target.fd));
    output.Write("made");
    output.Close();
    EXPECT_EQ(ReadFile(dir / L"new.C"), "made");
}

// The mutex every run takes for a folder, by the name all builds agree on: its volume serial and file
// index.
std::wstring FolderMutexName(const std::filesystem::path& folder) {
    const std::optional<WindowsFileId> id = FileIdOfPath(Utf8(folder));
    if (!id)
        throw std::runtime_error("the folder has no id");
    wchar_t name[64];
    std::swprintf(name, 64, L"Global\\tabulix-folder-%08lX-%016llX", static_cast<unsigned long>(id->volume),
                  static_cast<unsigned long long>(id->index));
    return name;
}

// Whether another thread could take the folder's mutex now (and so no lock holds the folder); it is let
// go again at once.
bool FolderFree(const std::filesystem::path& folder) {
    bool free = false;
    std::thread([&] {
        const HANDLE mutex =
            ::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, FolderMutexName(folder).c_str());
        if (!mutex) {
            free = ::GetLastError() == ERROR_FILE_NOT_FOUND;
            return;
        }
        const DWORD waited = ::WaitForSingleObject(mutex, 0);
        free = waited == WAIT_OBJECT_0;
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
            ::ReleaseMutex(mutex);
        ::CloseHandle(mutex);
    }).join();
    return free;
}

// A one-way signal between threads.
class Signal {
  public:
    Signal() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Signal() { ::CloseHandle(event_); }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    void Set() { ::SetEvent(event_); }
    void Wait() { ::WaitForSingleObject(event_, INFINITE); }

  private:
    HANDLE event_;
};

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    return text;
}

// Whether second, run on a thread of its own while a lock on first's folder is held, ends only once that
// lock lets go; the folder is held meanwhile.
bool WaitsForTheLockOn(const FileReplacement& first, const std::filesystem::path& folder,
                       const std::function<void()>& second) {
    Signal firstHeld, release, secondStarting, secondDone;
    std::atomic<bool> firstLettingGo{false};
    bool doneAfterFirst = false;
    std::thread firstThread([&] {
        std::optional<ReplacementLock> lock(std::in_place, std::vector<const FileReplacement*>{&first});
        firstHeld.Set();
        release.Wait();
        firstLettingGo = true;  // before it goes: the second may go ahead the moment it does
        lock.reset();
    });
    firstHeld.Wait();
    EXPECT_FALSE(FolderFree(folder));
    std::thread secondThread([&] {
        secondStarting.Set();
        second();
        doneAfterFirst = firstLettingGo;
        secondDone.Set();
    });
    secondStarting.Wait();
    release.Set();
    firstThread.join();
    secondDone.Wait();
    secondThread.join();
    return doneAfterFirst;
}

// A second lock on a folder, by another spelling of it and for another file, is granted only once the
// first has let go; the folder is held while either lives, and free after.
TEST(WindowsReplacement, ALockOnAFolderWaitsForTheOneHoldingIt) {
    TempDir dir;
    OutputTarget first = Written(dir / L"out.C", "one");
    std::string otherSpelling = Upper(Utf8(dir / L"sub\\..\\out.h"));
    std::replace(otherSpelling.begin(), otherSpelling.end(), '\\', '/');
    ::CreateDirectoryW((dir / L"sub").c_str(), nullptr);
    OutputTarget second = Written(WideFromUtf8(otherSpelling), "two");
    EXPECT_TRUE(FolderFree(dir.Path()));
    EXPECT_TRUE(WaitsForTheLockOn(*first.replacement, dir.Path(), [&] {
        const ReplacementLock lock({second.replacement.get(), nullptr});
        EXPECT_FALSE(FolderFree(dir.Path()));
    }));
    EXPECT_TRUE(FolderFree(dir.Path()));
}

// The window's conversion takes the same lock to replace a file: it waits for a run writing the folder.
TEST(WindowsReplacement, TheWindowsConversionWaitsForTheLockOnItsFolder) {
    TempDir dir;
    WriteFile(dir / L"in.bin", "in");
    WriteFile(dir / L"out.C", "old");
    OutputTarget other = Written(dir / L"out.h", "another run's");
    EXPECT_TRUE(WaitsForTheLockOn(*other.replacement, dir.Path(), [&] {
        ConvertFile(
            Utf8(dir / L"in.bin"), [&](const std::string&) { return std::optional(Utf8(dir / L"out.C")); },
            [] { return 1; });
    }));
    EXPECT_NE(ReadFile(dir / L"out.C"), "old");
}

// A run that died holding a folder (its thread ended with the lock) holds it no longer: the next lock is
// granted, holds the folder, and lets it go as it ends.
TEST(WindowsReplacement, AFolderWhoseHolderDiedIsTakenAndLetGo) {
    TempDir dir;
    OutputTarget target = Written(dir / L"out.C", "text");
    // Never ended: its thread ends holding the mutex, which leaves it abandoned.
    std::thread([&] { new ReplacementLock({target.replacement.get()}); }).join();
    {
        const ReplacementLock lock({target.replacement.get()});
        EXPECT_FALSE(FolderFree(dir.Path()));
    }
    EXPECT_TRUE(FolderFree(dir.Path()));
}

// Every FlushFileBuffers of this program (the converter's code is linked in) seen as it is called: the
// import's entry is pointed at a recorder for as long as this lives. Each flush is recorded with the
// file it flushes and what the file to be replaced held at that moment.
class FlushesSeen {
  public:
    struct Flush {
        std::optional<WindowsFileId> file;
        std::string targetText;
    };
    explicit FlushesSeen(std::filesystem::path target) {
        target_ = std::move(target);
        seen_ = &flushes_;
        Point(reinterpret_cast<void*>(&Recorder));
    }
    ~FlushesSeen() {
        Point(reinterpret_cast<void*>(original_));
        seen_ = nullptr;
    }
    FlushesSeen(const FlushesSeen&) = delete;
    FlushesSeen& operator=(const FlushesSeen&) = delete;
    const std::vector<Flush>& Flushes() const { return flushes_; }

  private:
    using FlushCall = BOOL(WINAPI*)(HANDLE);
    static BOOL WINAPI Recorder(HANDLE h) {
        Flush flush;
        try {
            flush.file = FileIdOf(h);
        } catch (const EInOutError&) {
        }
        flush.targetText = ReadFile(target_);
        seen_->push_back(std::move(flush));
        return original_(h);
    }
    static void Point(void* to) {
        void** entry = &__imp_FlushFileBuffers;
        DWORD previous = 0;
        ASSERT_TRUE(::VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &previous));
        if (!original_)
            original_ = reinterpret_cast<FlushCall>(*entry);
        *entry = to;
        ::VirtualProtect(entry, sizeof *entry, previous, &previous);
    }

    std::vector<Flush> flushes_;
    static inline std::vector<Flush>* seen_ = nullptr;
    static inline std::filesystem::path target_;
    static inline FlushCall original_ = nullptr;
};

// The new text is flushed before it takes the old file's place, as a new file's and an unchanged one's
// are not: a file replaced (out.C) is flushed while the name still holds the old text; one whose text is
// the same (out.h) is discarded unflushed.
TEST(WindowsReplacement, TheNewTextIsFlushedBeforeTheCommit) {
    TempDir dir;
    WriteFile(dir / L"out.C", "old");
    WriteFile(dir / L"out.h", "same");
    OutputTarget replaced = Written(dir / L"out.C", "new");
    OutputTarget unchanged = Written(dir / L"out.h", "same");
    const FlushesSeen seen(dir / L"out.C");
    {
        const ReplacementLock lock({replaced.replacement.get(), unchanged.replacement.get()});
        ASSERT_TRUE(unchanged.replacement->SameAsOld());
        unchanged.replacement->Discard();
        replaced.replacement->Commit(false);
    }
    EXPECT_EQ(ReadFile(dir / L"out.C"), "new");
    const std::optional<WindowsFileId> newFile = FileIdOfPath(Utf8(dir / L"out.C"));
    ASSERT_TRUE(newFile);
    const auto& flushes = seen.Flushes();
    const auto ofNewFile = std::find_if(flushes.begin(), flushes.end(),
                                        [&](const FlushesSeen::Flush& f) { return f.file == newFile; });
    ASSERT_NE(ofNewFile, flushes.end()) << "the new text was never flushed";
    EXPECT_EQ(ofNewFile->targetText, "old");
    // Nothing else is flushed but the folder, after the rename: not the unchanged text.
    const std::optional<WindowsFileId> folder = FileIdOfPath(Utf8(dir.Path()));
    for (auto flush = flushes.begin(); flush != flushes.end(); ++flush) {
        if (flush != ofNewFile) {
            EXPECT_TRUE(flush->file == folder && flush > ofNewFile);
        }
    }
}

// The folder's mutex held by another thread until this goes, as another program may hold it for ever
// (a run under this one's lock would not wait: a mutex is its own thread's again).
class FolderHeld {
  public:
    explicit FolderHeld(const std::filesystem::path& folder)
        : holder_([this, name = FolderMutexName(folder)] {
              const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
              held_ = mutex && ::WaitForSingleObject(mutex, INFINITE) == WAIT_OBJECT_0;
              taken_.Set();
              release_.Wait();
              if (held_)
                  ::ReleaseMutex(mutex);
              if (mutex)
                  ::CloseHandle(mutex);
          }) {
        taken_.Wait();
        if (!held_)
            throw std::runtime_error("the folder's mutex could not be taken");
    }
    ~FolderHeld() {
        release_.Set();
        holder_.join();
    }
    FolderHeld(const FolderHeld&) = delete;
    FolderHeld& operator=(const FolderHeld&) = delete;

  private:
    Signal taken_, release_;
    bool held_ = false;
    std::thread holder_;
};

// The full path of a folder as the notice of a wait names it.
std::string FullName(const std::filesystem::path& folder) {
    std::wstring full(MAX_PATH * 4, L'\0');
    full.resize(::GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return Utf8FromWide(full);
}

// A mutex another program keeps holding: the window's conversion is told of the wait once, within a
// second or two, and fails at the bound with the lock violation, the files as they were and no
// temporary file left.
TEST(WindowsReplacement, AFolderHeldForEverFailsTheConversionWithALockViolation) {
    TempDir dir;
    WriteFile(dir / L"in.bin", "in");
    WriteFile(dir / L"out.C", "old");
    using Clock = std::chrono::steady_clock;
    std::vector<std::pair<std::string, Clock::duration>> notices;
    const Clock::time_point start = Clock::now();
    lockWaitNotice = [&](const std::string& folder) { notices.emplace_back(folder, Clock::now() - start); };
    {
        const FolderHeld held(dir.Path());
        try {
            ConvertFile(
                Utf8(dir / L"in.bin"),
                [&](const std::string&) { return std::optional(Utf8(dir / L"out.C")); }, [] { return 1; });
            ADD_FAILURE() << "the conversion did not fail";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Code(), CodeLockViolation);
            EXPECT_EQ(e.SystemError(), ERROR_LOCK_VIOLATION);
            EXPECT_STREQ(e.what(), "I/O ｴﾗｰ (33)");
        }
    }
    const Clock::duration took = Clock::now() - start;
    lockWaitNotice = nullptr;
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, FullName(dir.Path()));
    EXPECT_LT(notices[0].second, std::chrono::seconds(LockWaitSeconds / 2));
    EXPECT_GE(took, std::chrono::seconds(LockWaitSeconds));
    EXPECT_EQ(ReadFile(dir / L"out.C"), "old");
    std::vector<std::wstring> names = WideNames(dir.Path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"in.bin", L"out.C"}));
}

// The same for the command line with a header: it says it waits, then gives up with exit 1, both files as
// they were and nothing else in the folder.
TEST(WindowsReplacement, AFolderHeldForEverFailsTheCommandLineWithEverythingAsItWas) {
    TempDir dir;
    WriteFile(dir / L"in.bin", "in");
    WriteFile(dir / L"out.c", "old text");
    WriteFile(dir / L"out.h", "old header");
    ChildResult run;
    {
        const FolderHeld held(dir.Path());
        run = RunChild(L"\"" + ConverterPath() + L"\" --header out.h in.bin out.c", {}, dir.Path());
    }
    EXPECT_EQ(run.status, 1u);
    const std::string notice =
        "tabulix-convert: waiting for another program holding the lock of " + FullName(dir.Path()) + "\n";
    const std::string failure = "tabulix-convert: out.c: cannot replace the output: ";
    EXPECT_EQ(run.err.substr(0, notice.size() + failure.size()), notice + failure) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    EXPECT_EQ(ReadFile(dir / L"out.c"), "old text");
    EXPECT_EQ(ReadFile(dir / L"out.h"), "old header");
    std::vector<std::wstring> names = WideNames(dir.Path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"in.bin", L"out.c", L"out.h"}));
}

// What may stand under the folder's mutex name where the lock cannot have the mutex: another user's
// mutex, which this user may not open (here one that grants no one anything), or an object of another
// kind.
enum class Squatter { DeniedMutex, Event };

class WindowsFolderSquatted : public testing::TestWithParam<Squatter> {};

// The lock goes ahead unlocked, as on a file system without locks, and the commit with it.
TEST_P(WindowsFolderSquatted, LeavesTheFolderUnlocked) {
    TempDir dir;
    WriteFile(dir / L"out.C", "old");
    OutputTarget target = Written(dir / L"out.C", "new");
    const std::wstring name = FolderMutexName(dir.Path());
    SECURITY_DESCRIPTOR none{};
    ASSERT_TRUE(::InitializeSecurityDescriptor(&none, SECURITY_DESCRIPTOR_REVISION));
    ACL empty{};
    ASSERT_TRUE(::InitializeAcl(&empty, sizeof empty, ACL_REVISION));
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&none, TRUE, &empty, FALSE));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &none, FALSE};
    // Owned by another thread that holds it to the end, so that a lock that waited would wait for ever.
    Signal made, release;
    std::thread holder([&] {
        const HANDLE squatter = GetParam() == Squatter::Event
                                    ? ::CreateEventW(nullptr, TRUE, FALSE, name.c_str())
                                    : ::CreateMutexW(&attributes, TRUE, name.c_str());
        EXPECT_TRUE(squatter);
        made.Set();
        release.Wait();
        ::CloseHandle(squatter);
    });
    made.Wait();
    const HANDLE opened = ::OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    if (opened) {
        ::CloseHandle(opened);
        release.Set();
        holder.join();
        GTEST_SKIP() << "this system lets any user open the mutex (wine does not check its security)";
    }
    {
        const ReplacementLock lock({target.replacement.get()});
        target.replacement->Commit(false);
    }
    release.Set();
    holder.join();
    EXPECT_EQ(ReadFile(dir / L"out.C"), "new");
    EXPECT_EQ(WideNames(dir.Path()), std::vector<std::wstring>{L"out.C"});
}

INSTANTIATE_TEST_SUITE_P(Squatters, WindowsFolderSquatted,
                         testing::Values(Squatter::DeniedMutex, Squatter::Event),
                         [](const testing::TestParamInfo<Squatter>& info) {
                             return info.param == Squatter::Event ? "Event" : "DeniedMutex";
                         });

// A name taken by another file between the check and the commit (another run's), or freed, is looked at
// again: the text goes in place all the same, over that file, which an undone commit puts back.
TEST(WindowsReplacement, ANameTakenOrFreedSinceTheCheckIsLookedAtAgain) {
    TempDir dir;
    OutputTarget taken = Written(dir / L"taken.C", "new");
    WriteFile(dir / L"taken.C", "another run's");
    taken.replacement->Commit(true);
    EXPECT_EQ(ReadFile(dir / L"taken.C"), "new");
    taken.replacement->PutBack();
    EXPECT_EQ(ReadFile(dir / L"taken.C"), "another run's");

    WriteFile(dir / L"freed.C", "old");
    OutputTarget freed = Written(dir / L"freed.C", "new");
    ASSERT_TRUE(::DeleteFileW((dir / L"freed.C").c_str()));
    freed.replacement->Commit(true);
    freed.replacement->DropOld();
    EXPECT_EQ(ReadFile(dir / L"freed.C"), "new");

    // A file that may not be written is not replaced, there or found there.
    OutputTarget refused = Written(dir / L"ro.C", "new");
    WriteFile(dir / L"ro.C", "kept");
    ASSERT_TRUE(::SetFileAttributesW((dir / L"ro.C").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_THROW(refused.replacement->Commit(true), EInOutError);
    ::SetFileAttributesW((dir / L"ro.C").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadFile(dir / L"ro.C"), "kept");
    taken.replacement.reset();
    freed.replacement.reset();
    refused.replacement.reset();
    EXPECT_EQ(WideNames(dir.Path()), (std::vector<std::wstring>{L"freed.C", L"ro.C", L"taken.C"}));
}

}  // namespace
}  // namespace tabulix::test
