// Every file call of a run with a header failing in turn, once per run, through a preloaded shim
// (tests/cli/FailCall.c): a run first counts its calls, then each call's n-th occurrence fails in a run
// of its own. Each run must end in one of three ways: exit 0 with both files new; exit 1 with both as
// they were and nothing else in the folder; exit 1 with both new and exactly the leftover files that
// the message names. Never half a pair, never a file of the run's left unsaid.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RunCli.h"
#include "TempDir.h"
#include "convert/Errors.h"

namespace tabulix::test {
namespace {

namespace fs = std::filesystem;

// In the child: the shim preloaded with these variables.
CliStreams Shimmed(const TempDir& dir, std::map<std::string, std::string> variables) {
    CliStreams streams = InFolder(dir);
    streams.inChild = [variables = std::move(variables)] {
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        // The sanitizer's runtime need not come first then.
        const std::string options = std::string(sanitizer ? sanitizer : "") + ":verify_asan_link_order=0";
        if (::setenv("LD_PRELOAD", TABULIX_FAIL_CALL_LIB, 1) != 0 ||
            ::setenv("ASAN_OPTIONS", options.c_str(), 1) != 0)
            ::_exit(121);
        for (const auto& [name, value] : variables) {
            if (::setenv(name.c_str(), value.c_str(), 1) != 0)
                ::_exit(121);
        }
    };
    return streams;
}

// A folder's files, each with the text it holds.
using Files = std::map<std::string, std::string>;

Files Contents(const TempDir& dir) {
    Files files;
    for (const std::string& name : Names(dir.Path()))
        files[name] = ReadFile(dir / name);
    return files;
}

void Lay(const TempDir& dir, const Files& files) {
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        fs::remove_all(entry.path());
    for (const auto& [name, text] : files)
        WriteFile(dir / name, text);
}

// Each name in a folder with the text it holds: "new", "old" (as either file was before), or "other".
using Held = std::map<std::string, std::string>;

Held Described(const fs::path& folder, const Files& before, const Files& after) {
    Held held;
    for (const std::string& name : Names(folder)) {
        const std::string text = ReadFile(folder / name);
        const auto holds = [&](const Files& files) {
            for (const auto& [file, was] : files) {
                if (was == text && (file == name || !after.contains(name)))
                    return true;
            }
            return false;
        };
        held[name] = holds(after) ? "new" : holds(before) ? "old" : "other";
    }
    return held;
}

std::string Shown(const Held& held) {
    std::string line;
    for (const auto& [name, text] : held)
        line += name + ":" + text + " ";
    return line;
}

// The names a message gives to files of the run's that are left (".out.c.XXXXXXXX" and the like).
std::set<std::string> HiddenNamesIn(const std::string& message) {
    std::set<std::string> names;
    const std::regex hidden(R"(\.out\.[ch]\.[A-Za-z0-9]{8})");
    for (std::sregex_iterator it(message.begin(), message.end(), hidden), end; it != end; ++it)
        names.insert(it->str());
    return names;
}

// The error a call fails with: a full disk for a write or a removal (as btrfs may tell), else an I/O
// error.
int FailedWith(const std::string& call) {
    return call == "write" || call == "unlinkat" ? ENOSPC : EIO;
}

// A run of the program under test, with the streams (and the shim) it is given.
using Running = std::function<CliRun(const CliStreams&)>;

// The calls a run makes, as the shim counts them: each call's name, and how many times it is made.
std::map<std::string, int> CallsOf(const TempDir& dir, const Running& run) {
    const std::string count = dir.Path().string() + ".count";
    const CliRun counted = run(Shimmed(dir, {{"TABULIX_COUNT_FILE", count}}));
    EXPECT_EQ(counted.status, 0) << counted.err;
    std::map<std::string, int> calls;
    std::istringstream lines(ReadFile(count));
    for (std::string call; lines >> call;)
        ++calls[call];
    fs::remove(count);
    // Those a replacement makes at the least are among them.
    for (const char* call : {"openat", "fstatat", "renameat2", "fsync", "write", "close"})
        EXPECT_GT(calls[call], 0) << call;
    return calls;
}

// Runs run once for each occurrence of each call, that one failing (FailedWith), the folder laid as before
// first; check is given the call and its occurrence as "CALL #N". How many runs failed.
int EachCallFailing(const std::map<std::string, int>& calls, const TempDir& dir, const Files& before,
                    const Running& run, const std::function<void(const std::string&, const CliRun&)>& check) {
    int failedRuns = 0;
    for (const auto& [call, times] : calls) {
        for (int n = 1; n <= times; ++n) {
            Lay(dir, before);
            const int err = FailedWith(call);
            const CliRun ran = run(Shimmed(dir, {{"TABULIX_FAIL_CALL", call},
                                                 {"TABULIX_FAIL_NTH", std::to_string(n)},
                                                 {"TABULIX_FAIL_ERRNO", std::to_string(err)}}));
            failedRuns += ran.status != 0;
            check(call + " #" + std::to_string(n), ran);
        }
    }
    return failedRuns;
}

struct Scene {
    const char* what;
    bool oldOutput;  // out.c holds another text before the run
    bool oldHeader;  // out.h holds another text before the run
    bool headerNew;  // out.h already holds the run's text (it is left as it was)
};

TEST(FaultTable, EveryFileCallFailingInTurnLeavesOnePairAndTellsWhatIsLeft) {
    const std::vector<std::string> args = {"--header", "out.h", "in.bin", "out.c"};
    const std::string input = RandomBytes(3000, 11);
    // The run's texts, made in a folder of their own.
    TempDir made;
    WriteFile(made / "in.bin", input);
    ASSERT_EQ(RunCli(made, args, InFolder(made)).status, 0);
    const std::string newOutput = ReadFile(made / "out.c");
    const std::string newHeader = ReadFile(made / "out.h");

    const std::vector<Scene> scenes = {
        {"both replaced", true, true, false},
        {"both new names", false, false, false},
        {"the header already holds its text", true, false, true},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.what);
        TempDir dir;
        Files before = {{"in.bin", input}};
        if (scene.oldOutput)
            before["out.c"] = "old text\n";
        if (scene.oldHeader)
            before["out.h"] = "old header\n";
        if (scene.headerNew)
            before["out.h"] = newHeader;
        const Files after = {{"in.bin", input}, {"out.c", newOutput}, {"out.h", newHeader}};

        Lay(dir, before);
        const Held wasBefore = Described(dir.Path(), before, after);
        const Held bothNew = {{"in.bin", "new"}, {"out.c", "new"}, {"out.h", "new"}};

        const Running converter = [&](const CliStreams& streams) { return RunCli(dir, args, streams); };
        const std::map<std::string, int> calls = CallsOf(dir, converter);
        ASSERT_EQ(Shown(Described(dir.Path(), before, after)), Shown(bothNew));
        if (scene.oldOutput) {
            EXPECT_GT(calls.count("unlinkat"), 0u);
        }
        const int failedRuns =
            EachCallFailing(calls, dir, before, converter, [&](const std::string& which, const CliRun& run) {
                Held now = Described(dir.Path(), before, after);
                if (run.status == 0) {
                    EXPECT_EQ(Shown(now), Shown(bothNew)) << which;
                    return;
                }
                EXPECT_EQ(run.status, 1) << which << ": " << run.err;
                EXPECT_FALSE(run.err.empty()) << which;
                if (now == wasBefore)
                    return;  // both as they were, nothing else
                // Both new, and besides them exactly what the message names.
                const std::string shown = Shown(now);
                std::set<std::string> left;
                for (auto it = now.begin(); it != now.end();) {
                    if (bothNew.contains(it->first)) {
                        ++it;
                        continue;
                    }
                    left.insert(it->first);
                    it = now.erase(it);
                }
                EXPECT_EQ(Shown(now), Shown(bothNew)) << which << ": neither pair: " << shown << "\n"
                                                      << run.err;
                EXPECT_EQ(left, HiddenNamesIn(run.err)) << which << ": " << shown << "\n" << run.err;
            });
        // The table reaches the failures it is for.
        EXPECT_GT(failedRuns, 10);
    }
}

// The window's conversion replacing its output, each file call failing in turn: the output new and
// nothing else, or the old text and nothing else, with the failure's code for the system's error (a
// full disk's after the swap as before it, the old text back).
TEST(FaultTable, TheWindowsConversionEndsWithTheOldTextOrTheNewAndNothingElse) {
    const std::string input = RandomBytes(3000, 12);
    TempDir made;
    WriteFile(made / "in.bin", input);
    Convert(made / "in.bin", made / "out.c", 4);
    const Files before = {{"in.bin", input}, {"out.c", "old text\n"}};
    const Files after = {{"in.bin", input}, {"out.c", ReadFile(made / "out.c")}};
    TempDir dir;
    const Running window = [&](const CliStreams& streams) {
        CliStreams inFolder = streams;
        inFolder.folder = dir.Path();
        return RunProgram(TABULIX_CONVERT_FILE_CHILD, {"in.bin", "out.c"}, inFolder, dir.Path());
    };
    Lay(dir, before);
    std::map<std::string, int> calls = CallsOf(dir, window);
    ASSERT_EQ(Contents(dir), after);
    ASSERT_GT(calls["unlinkat"], 0);
    const int failedRuns =
        EachCallFailing(calls, dir, before, window, [&](const std::string& which, const CliRun& run) {
            if (run.status == 0) {
                EXPECT_EQ(Contents(dir) == after, true) << which;
                return;
            }
            EXPECT_EQ(run.status, 1) << which << ": " << run.err;
            EXPECT_TRUE(Contents(dir) == before)
                << which << ": " << Shown(Described(dir.Path(), before, after));
            // Told with the call's own error.
            int code = 0, err = 0;
            EXPECT_EQ(std::sscanf(run.err.c_str(), "%d %d", &code, &err), 2) << which << ": " << run.err;
            EXPECT_EQ(err, FailedWith(which.substr(0, which.find(' ')))) << which << ": " << run.err;
            if (which.starts_with("unlinkat")) {
                EXPECT_EQ(code, CodeDiskFull) << which;
            }
        });
    EXPECT_GT(failedRuns, 10);
}

}  // namespace
}  // namespace tabulix::test
