// The order in which a run puts its files on the disk, seen through a shim of the file calls
// (tests/cli/TraceCalls.c): each new text named (where it had no name) and synced before the folders'
// lock is taken and before it takes its name, the folder synced after each rename, and nothing synced
// where nothing is replaced.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "RunCli.h"
#include "TempDir.h"

namespace tabulix::test {
namespace {

// In the child: the run's fsyncs, renames and locks are written to trace.
CliStreams Traced(const TempDir& dir, const std::string& trace) {
    return InChild([path = dir.Path().string(), trace] {
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        // The sanitizer's runtime need not come first then.
        const std::string options = std::string(sanitizer ? sanitizer : "") + ":verify_asan_link_order=0";
        if (::chdir(path.c_str()) != 0 || ::setenv("LD_PRELOAD", TABULIX_TRACE_CALLS_LIB, 1) != 0 ||
            ::setenv("TABULIX_TRACE_FILE", trace.c_str(), 1) != 0 ||
            ::setenv("ASAN_OPTIONS", options.c_str(), 1) != 0)
            ::_exit(121);
    });
}

// Whether the folder's file system makes files without a name, as the converter's temporary files are
// made where it can.
bool MakesUnnamedFiles(const TempDir& dir) {
    const int fd = ::open(dir.Path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The traced calls, each file named as the test sees it: "folder", a file's name, or "temporary NAME"
// for a temporary file beside NAME (".NAME.XXXXXXXX"), also before it is named ("link temporary NAME").
std::vector<std::string> CallsOf(const std::string& trace, const TempDir& dir) {
    const std::string folder = std::filesystem::canonical(dir.Path()).string();
    const auto shown = [&](std::string path) {
        if (path == folder)
            return std::string("folder");
        if (path.rfind(folder + "/", 0) == 0)
            path = path.substr(folder.size() + 1);
        for (const char* name : {"out.c", "out.h"}) {
            if (path.rfind("." + std::string(name) + ".", 0) == 0)
                return "temporary " + std::string(name);
        }
        return path;
    };
    std::map<std::string, std::string> unnamed;  // "FOLDER/#INODE", as the kernel tells it: the name given
    std::vector<std::string> calls;
    std::istringstream lines(ReadFile(trace));
    for (std::string call, first, second; lines >> call >> first >> second;) {
        if (call == "link") {
            unnamed[first] = shown(second);
            calls.push_back(call + " " + shown(second));
            continue;
        }
        const auto named = unnamed.find(first);
        calls.push_back(call + " " + (named != unnamed.end() ? named->second : shown(first)) +
                        (second == "-" ? "" : " " + shown(second)));
    }
    return calls;
}

TEST(CommitOrder, TextsSyncedBeforeTheLockAndTheirRenamesFolderSyncedAfterEach) {
    struct Case {
        const char* what;
        bool header;
        bool existing;  // out.c (and out.h) hold another text before the run
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"a new output",
         false,
         false,
         {"fsync temporary out.c", "flock folder", "rename temporary out.c out.c", "fsync folder"}},
        {"an output and its header replaced",
         true,
         true,
         {"fsync temporary out.h", "fsync temporary out.c", "flock folder", "rename temporary out.h out.h",
          "fsync folder", "rename temporary out.c out.c", "fsync folder"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteFile(dir / "in.bin", "\x01\x02\x03");
        if (c.existing) {
            WriteFile(dir / "out.c", "old text\n");
            WriteFile(dir / "out.h", "old header\n");
        }
        const std::string trace = dir.Path().string() + ".trace";
        std::vector<std::string> args = {"in.bin", "out.c"};
        if (c.header)
            args.insert(args.begin(), {"--header", "out.h"});
        // A file without a name is named just before its sync.
        std::vector<std::string> calls;
        for (const std::string& call : c.calls) {
            if (call.rfind("fsync temporary ", 0) == 0 && MakesUnnamedFiles(dir))
                calls.push_back("link " + call.substr(6));
            calls.push_back(call);
        }
        const CliRun run = RunCli(dir, args, Traced(dir, trace));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(CallsOf(trace, dir), calls);
        std::filesystem::remove(trace);
    }
}

TEST(CommitOrder, NothingSyncedWhereTheFilesAlreadyHoldTheText) {
    TempDir dir;
    WriteFile(dir / "in.bin", "\x01\x02\x03");
    const std::vector<std::string> args = {"--header", "out.h", "in.bin", "out.c"};
    ASSERT_EQ(RunCli(dir, args, InFolder(dir)).status, 0);
    const std::string trace = dir.Path().string() + ".trace";
    const CliRun run = RunCli(dir, args, Traced(dir, trace));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(CallsOf(trace, dir), std::vector<std::string>{"flock folder"});
    std::filesystem::remove(trace);
}

}  // namespace
}  // namespace tabulix::test
