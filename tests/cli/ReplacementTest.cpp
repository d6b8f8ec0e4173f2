// Replacing OUTPUT: the new text goes in only when complete. A failure, or a signal, leaves the old
// files byte for byte and no temporary file beside them; what is replaced keeps its mode.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "RunCli.h"
#ifdef _WIN32
#include "convert/files/windows/ErrorCodes.h"
#else
#include "Nobody.h"
#include "SmallFileSystem.h"
#endif

namespace tabulix::test {
namespace {

namespace fs = std::filesystem;

constexpr int CannotDrop = 125;
#ifdef _WIN32
// The changes a POSIX child makes before the converter starts. A case that needs one is POSIX's and is
// skipped on Windows before it runs; but for the drop, which a read-only file needs none of there (no
// user passes over the attribute), so it changes nothing.
void DropPrivilege() {}
[[noreturn]] void PosixOnly() {
    throw std::logic_error("a change to a POSIX child, run on Windows");
}
void LimitFileSize(std::uint64_t) {
    PosixOnly();
}
void FailCall(const std::string&, const std::string&, int) {
    PosixOnly();
}
#else
// Runs the rest of the child as an unprivileged user where the tests run as root (root may read and
// write any file). The child has entered the test's folder and opened the converter before, so the
// folders above may be closed to that user. Where the user cannot be taken (a user namespace that maps
// no other user), the child ends with CannotDrop.
void DropPrivilege() {
    if (!BecomeNobody())
        ::_exit(CannotDrop);
}

void LimitFileSize(rlim_t bytes) {
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        ::_exit(124);
}

mode_t Mode(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}
#endif

// A folder holding a 100 kB input and old versions of an output and its header. The converter runs in
// it, so names are short.
struct Scene {
    Scene() {
        WriteFile(dir / "in.bin", RandomBytes(100'000, 5));
        WriteFile(dir / "out.C", "old text\n");
        WriteFile(dir / "out.h", "old header\n");
    }
    // On Windows inChild is never more than DropPrivilege (see there).
    CliRun Run(const std::vector<std::string>& args, const std::function<void()>& inChild = {}) const {
        CliStreams streams = InFolder(dir);
#ifdef _WIN32
        static_cast<void>(inChild);
#else
        streams.inChild = inChild;
#endif
        return RunCli(dir, args, streams);
    }
    void ExpectUntouched() const {
        EXPECT_EQ(ReadFile(dir / "out.C"), "old text\n");
        EXPECT_EQ(ReadFile(dir / "out.h"), "old header\n");
        EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"in.bin", "out.C", "out.h"}));
    }
    TempDir dir;
};

struct FailureCase {
    const char* name;
    std::vector<std::string> args;
    std::function<void()> inChild;
    fs::perms inputMode, outputMode;  // what the test leaves the files (the folder is open to all)
    std::string message;              // after "tabulix-convert: "
    // Why the case is POSIX's by nature, where it is; else on Windows the system's error that gives the
    // cause (the text after the last ": ").
    const char* posixOnly = nullptr;
    unsigned long windowsError = 0;
};

// The text after the last ": " of message (the cause) as Windows tells error.
[[maybe_unused]] std::string WithWindowsCause(const std::string& message, unsigned long error) {
#ifdef _WIN32
    return message.substr(0, message.rfind(": ") + 2) + WindowsErrorText(error);
#else
    static_cast<void>(error);
    return message;
#endif
}

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedReplacement : public testing::TestWithParam<FailureCase> {};

constexpr fs::perms WriteBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
constexpr fs::perms ReadWrite =
    (fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read) | WriteBits;

TEST_P(FailedReplacement, LeavesTheOldFilesAndNoTemporaryFile) {
    const FailureCase& c = GetParam();
#ifdef _WIN32
    if (c.posixOnly)
        GTEST_SKIP() << c.posixOnly;
    const std::string message = WithWindowsCause(c.message, c.windowsError);
#else
    const std::string& message = c.message;
#endif
    Scene scene;
    fs::permissions(scene.dir.Path(), fs::perms::all);
    fs::permissions(scene.dir / "in.bin", c.inputMode);
    fs::permissions(scene.dir / "out.C", c.outputMode);
    const CliRun run = scene.Run(c.args, c.inChild);
    if (run.status == CannotDrop)
        GTEST_SKIP() << "cannot become user nobody here (setuid fails, as in a user namespace)";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tabulix-convert: " + message + "\n");
    scene.ExpectUntouched();
}

constexpr const char* SizeLimit = "a process's file size limit (RLIMIT_FSIZE) is POSIX's";

INSTANTIATE_TEST_SUITE_P(
    , FailedReplacement,
    testing::Values(
        // At 1000 bytes a write is cut short; at 1024 a whole write is refused.
        FailureCase{"SizeLimitCutsAWrite",
                    {"in.bin", "out.C"},
                    [] { LimitFileSize(1000); },
                    ReadWrite,
                    ReadWrite,
                    "out.C: cannot write the output: File too large",
                    SizeLimit},
        FailureCase{"SizeLimitRefusesAWrite",
                    {"in.bin", "out.C"},
                    [] { LimitFileSize(1024); },
                    ReadWrite,
                    ReadWrite,
                    "out.C: cannot write the output: File too large",
                    SizeLimit},
        // The header is complete, but it goes in only with a complete OUTPUT.
        FailureCase{"HeaderWaitsForTheOutput",
                    {"--header", "out.h", "in.bin", "out.C"},
                    [] { LimitFileSize(1000); },
                    ReadWrite,
                    ReadWrite,
                    "out.C: cannot write the output: File too large",
                    SizeLimit},
        // Read as it is written, an endless input ends at the limit like a full disk.
        FailureCase{"EndlessInput",
                    {"--header", "out.h", "-w1", "/dev/zero", "out.C"},
                    [] { LimitFileSize(3 << 20); },
                    ReadWrite,
                    ReadWrite,
                    "out.C: cannot write the output: File too large",
                    SizeLimit},
        // The read fails once the outputs are being written (reading this file fails at its start).
        FailureCase{"InputFailsAsTheOutputIsWritten",
                    {"--header", "out.h", "-n", "x", "/proc/self/mem", "out.C"},
                    {},
                    ReadWrite,
                    ReadWrite,
                    "/proc/self/mem: cannot read the input: Input/output error",
                    "/proc is Linux's"},
        FailureCase{"UnreadableInput",
                    {"--header", "out.h", "in.bin", "out.C"},
                    DropPrivilege,
                    fs::perms::none,
                    ReadWrite,
                    "in.bin: cannot read the input: Permission denied",
                    "a file no mode lets its owner read is POSIX's"},
        // Writing in place would be refused, so replacing through the open folder is refused too.
        FailureCase{"ReadOnlyOutput",
                    {"in.bin", "out.C"},
                    DropPrivilege,
                    ReadWrite,
                    fs::perms::all & ~WriteBits,
                    "out.C: cannot create the output: Permission denied",
                    nullptr,
                    5}),  // ERROR_ACCESS_DENIED
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Short texts as they are, long ones by size and a hash, so that a difference stays readable.
std::string Shown(const std::string& bytes) {
    if (bytes.size() <= 64)
        return bytes;
    return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
}

// Every name under a folder (folders, links and files, not followed), with what it is: a file's bytes,
// mode and owner, a link's text. What a run must leave alone is compared by this.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> seen;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
#ifdef _WIN32
        // What of a file's permissions a test can see: whether it is read-only.
        const std::string owner = " mode " + std::to_string(static_cast<int>(entry.status().permissions()));
#else
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        const std::string owner = " mode " + std::to_string(st.st_mode & 07777) + " owner " +
                                  std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid);
#endif
        if (entry.is_symlink())
            seen[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            seen[name] = "folder" + owner;
        else
            seen[name] = Shown(ReadFile(entry.path().string())) + owner;
    }
    return seen;
}

std::string Usage(const std::string& why) {
    return "tabulix-convert: " + why + "\nTry 'tabulix-convert --help' for more information.\n";
}

// A file a run writes: what stood there before (an append), then the array of a file's old bytes
// under a name.
struct Written {
    std::string before;
    std::string source;
    std::string arrayName;
};

struct KeptCase {
    const char* name;
    std::function<void(const TempDir&)> prepare;  // beside the scene's files, in its folder
    std::vector<std::string> args;
    std::function<void()> inChild;
    int status;
    std::string err;
    std::map<std::string, Written> written;  // every other name keeps what it was
    bool asAnotherUser = false;              // the case needs root to set it up
    const char* posixOnly = nullptr;         // why the case is POSIX's by nature, where it is
};

void PrintTo(const KeptCase& c, std::ostream* os) {
    *os << c.name;
}

class NothingLost : public testing::TestWithParam<KeptCase> {};

TEST_P(NothingLost, OnlyTheNamedFilesChange) {
    const KeptCase& c = GetParam();
#ifdef _WIN32
    if (c.posixOnly)
        GTEST_SKIP() << c.posixOnly;
#else
    if (c.asAnotherUser && ::geteuid() != 0)
        GTEST_SKIP() << "files of another user need root to set up";
#endif
    Scene scene;
    fs::permissions(scene.dir.Path(), fs::perms::all);
    if (c.prepare)
        c.prepare(scene.dir);
    std::map<std::string, std::string> expected = Snapshot(scene.dir.Path());
    std::map<std::string, std::string> sources;
    for (const auto& [name, written] : c.written)
        sources[written.source] = ReadFile(scene.dir / written.source);
    const CliRun run = scene.Run(c.args, c.inChild);
    if (c.asAnotherUser && run.status == CannotDrop)
        GTEST_SKIP() << "cannot become user nobody here (setuid fails, as in a user namespace)";
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    const std::map<std::string, std::string> after = Snapshot(scene.dir.Path());
    TempDir job;
    for (const auto& [name, written] : c.written) {
        WriteFile(job / "source", sources[written.source]);
        const std::string text = written.before + JobText(job, job / "source", 4, written.arrayName + ".C");
        // Only the bytes: a file the run creates has the usual mode and owner.
        ASSERT_TRUE(after.contains(name)) << name;
        const std::string& seen = after.at(name);
        EXPECT_EQ(seen.substr(0, seen.rfind(" mode ")), Shown(text)) << name;
        expected[name] = seen;
    }
    EXPECT_EQ(after, expected);
}

void AppendToAllC() {
#ifdef _WIN32
    PosixOnly();
#else
    const int fd = ::open("all.c", O_WRONLY | O_APPEND);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0)
        ::_exit(122);
#endif
}

constexpr const char* Symlinks = "symbolic links are POSIX's (on Windows they need a privilege)";

const std::string LongPath = [] {
    std::string path;
    while (path.size() < 4090)
        path += "./";
    return path + "out.C";  // 4095 bytes, as long as a path can be
}();

INSTANTIATE_TEST_SUITE_P(
    , NothingLost,
    testing::Values(
        KeptCase{"HeaderSpelledOtherwiseIsOutput",
                 {},
                 {"--header", "./out.C", "in.bin", "out.C"},
                 {},
                 2,
                 Usage("--header must not name OUTPUT"),
                 {}},
        KeptCase{"HeaderLinkedToOutput",
                 [](const TempDir& d) { fs::create_symlink("out.C", d / "link.h"); },
                 {"--header", "link.h", "in.bin", "out.C"},
                 {},
                 2,
                 Usage("--header must not name OUTPUT"),
                 {},
                 false,
                 Symlinks},
        KeptCase{"HeaderIsInput",
                 {},
                 {"--header", "in.bin", "in.bin", "fresh.c"},
                 {},
                 2,
                 Usage("--header must not name INPUT"),
                 {}},
        KeptCase{"DefaultOutputIsInput",
                 {},
                 {"out.C"},
                 {},
                 2,
                 Usage("the default OUTPUT is INPUT itself; give OUTPUT"),
                 {}},
        // An OUTPUT that is INPUT, by any spelling or link, would lose it: the window's rule (the input may
        // be replaced by its own array) is not the command line's.
        KeptCase{"GivenOutputIsInput",
                 {},
                 {"out.C", "out.C"},
                 {},
                 2,
                 Usage("'out.C' and 'out.C' are the same file"),
                 {}},
        KeptCase{"OutputLinkedToInput",
                 [](const TempDir& d) { fs::create_symlink("in.bin", d / "link.C"); },
                 {"in.bin", "link.C"},
                 {},
                 2,
                 Usage("'in.bin' and 'link.C' are the same file"),
                 {},
                 false,
                 Symlinks},
        KeptCase{"OutputHardLinkedToInput",
                 [](const TempDir& d) { fs::create_hard_link(d / "in.bin", d / "hard.C"); },
                 {"in.bin", "hard.C"},
                 {},
                 2,
                 Usage("'in.bin' and 'hard.C' are the same file"),
                 {}},
        KeptCase{"InputLinkedToOutput",
                 [](const TempDir& d) { fs::create_symlink("out.C", d / "link.bin"); },
                 {"link.bin", "./out.C"},
                 {},
                 2,
                 Usage("'link.bin' and './out.C' are the same file"),
                 {},
                 false,
                 Symlinks},
        KeptCase{"ExtractOutputIsSource",
                 [](const TempDir& d) { fs::create_symlink("out.C", d / "fx.c"); },
                 {"--extract", "out.C", "fx.c"},
                 {},
                 2,
                 Usage("'out.C' and 'fx.c' are the same file"),
                 {},
                 false,
                 Symlinks},
        // Standard output is appended to, also when named by a path.
        KeptCase{"AppendToDevStdout",
                 [](const TempDir& d) { WriteFile(d / "all.c", "EARLIER\n"); },
                 {"-n", "x", "in.bin", "/dev/stdout"},
                 AppendToAllC,
                 0,
                 "",
                 {{"all.c", {"EARLIER\n", "in.bin", "x"}}},
                 false,
                 "/dev/stdout is POSIX's"},
        KeptCase{"AppendToDevFd1",
                 [](const TempDir& d) { WriteFile(d / "all.c", "EARLIER\n"); },
                 {"-n", "x", "in.bin", "/dev/fd/1"},
                 AppendToAllC,
                 0,
                 "",
                 {{"all.c", {"EARLIER\n", "in.bin", "x"}}},
                 false,
                 "/dev/fd is POSIX's"},
        // A dangling link is not written in place: its target is made through a temporary file there.
        KeptCase{"DanglingLink",
                 [](const TempDir& d) {
                     fs::create_directory(d / "real");
                     fs::create_symlink("real/t.C", d / "d.C");
                 },
                 {"in.bin", "d.C"},
                 {},
                 0,
                 "",
                 {{"real/t.C", {"", "in.bin", "d"}}},
                 false,
                 Symlinks},
        KeptCase{"DanglingLinkFailedWrite",
                 [](const TempDir& d) {
                     fs::create_directory(d / "real");
                     fs::create_symlink("real/t.C", d / "d.C");
                 },
                 {"in.bin", "d.C"},
                 [] { LimitFileSize(1000); },
                 1,
                 "tabulix-convert: d.C: cannot write the output: File too large\n",
                 {},
                 false,
                 Symlinks},
        KeptCase{"PathAsLongAsTheSystemTakes",
                 {},
                 {"in.bin", LongPath},
                 {},
                 0,
                 "",
                 {{"out.C", {"", "in.bin", "out"}}},
                 false,
                 "PATH_MAX (4096 bytes) is POSIX's"},
        // The header goes in first; when OUTPUT then cannot be replaced, the old header comes back
        // with its permissions.
        KeptCase{"OutputRefusedAfterTheHeader",
                 [](const TempDir& d) {
                     fs::permissions(d / "out.h", fs::perms::owner_read | fs::perms::owner_write);
                 },
                 {"--header", "out.h", "in.bin", "out.C"},
                 [] { FailCall("renameat2", "out.C", EIO); },
                 1,
                 "tabulix-convert: out.C: cannot replace the output: Input/output error\n",
                 {},
                 false,
                 "a preloaded fault (tests/cli/FailCall.c) is POSIX's"},
        // Another user's file that the user may write: its replacement would be the user's own, so it
        // is refused rather than taken from its owner.
        KeptCase{"AnotherUsersFileIsNotTakenFromIt",
                 [](const TempDir& d) { fs::permissions(d / "out.C", ReadWrite); },
                 {"in.bin", "out.C"},
                 DropPrivilege,
                 1,
                 "tabulix-convert: out.C: cannot keep the owner and group: Operation not permitted\n",
                 {},
                 true,
                 "user ids are POSIX's"}),
    [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

// Once both files are in place, the old header's copy cannot be removed: the run says where it is left,
// and fails.
TEST(Replacement, ACleanupThatFailsAfterTheFilesAreInPlaceIsTold) {
#ifdef _WIN32
    GTEST_SKIP() << "a preloaded fault (tests/cli/FailCall.c) is POSIX's";
#else
    Scene scene;
    const CliRun run =
        scene.Run({"--header", "out.h", "in.bin", "out.C"}, [] { FailCall("unlinkat", ".out.h.", EROFS); });
    EXPECT_EQ(run.status, 1);
    const std::set<std::string> names = Names(scene.dir.Path());
    ASSERT_EQ(names.size(), 4u);
    const std::string left = *names.begin();  // ".out.h.XXXXXXXX" sorts first
    ASSERT_TRUE(left.starts_with(".out.h.")) << left;
    EXPECT_EQ(run.err, "tabulix-convert: out.h: cannot remove the replaced file, left as " + left +
                           ": Read-only file system\n");
    EXPECT_EQ(ReadFile(scene.dir / left), "old header\n");
    const std::string job = JobText(scene.dir, scene.dir / "in.bin", 4, "out.C");
    EXPECT_TRUE(ReadFile(scene.dir / "out.C").ends_with(job.substr(job.find('\n') + 1)));
#endif
}

TEST(FullFileSystem, LeavesTheOldOutputAndNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "a small file system of the test's own is a tmpfs in a mount namespace, Linux's";
#else
    TempDir dir;
    WriteFile(dir / "in.bin", RandomBytes(100'000, 6));
    fs::create_directory(dir / "full");
    // The child fills its own small file system behind an old output, converts, and leaves what it saw
    // outside the mount for the checks below.
    const SmallFileSystemRun run = OnSmallFileSystem(dir / "full", "64k", [&] {
        try {
            WriteFile(dir / "full/out.C", "old text\n");
            FillUp(dir / "full");
            const CliRun converted = RunCli(dir, {dir / "in.bin", dir / "full/out.C"});
            std::string names;
            for (const auto& name : Names(dir.Path() / "full"))
                names += name + "\n";
            WriteFile(dir / "names", names);
            WriteFile(dir / "old", ReadFile(dir / "full/out.C"));
            WriteFile(dir / "err", converted.err);
            return converted.status;
        } catch (...) {
            return 99;
        }
    });
    if (!run.skipped.empty())
        GTEST_SKIP() << "no file system of the test's own: " << run.skipped;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadFile(dir / "err"), "tabulix-convert: " + (dir / "full/out.C") +
                                         ": cannot write the output: No space left on device\n");
    EXPECT_EQ(ReadFile(dir / "old"), "old text\n");
    EXPECT_EQ(ReadFile(dir / "names"), "filler\nout.C\n");
#endif
}

struct SignalCase {
    const char* name;
    int signal;           // 0: the reader goes away instead
    bool ignoredAtStart;  // as under nohup: the run goes on and ends well
    // The file system makes no file without a name (the shim says so): the temporary files are named
    // from the start, and the handler removes them.
    bool namedTemporaries = false;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class SignalledReplacement : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalledReplacement, LeavesNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "signals are POSIX's (Windows' console events: tests/cli/windows)";
#else
    // The header is complete and waits in its temporary file while OUTPUT, standard output here, fills a
    // pipe nobody reads (text in the pipe: the header's temporary file is made). Then the signal comes.
    const SignalCase& c = GetParam();
    Scene scene;
    WriteFile(scene.dir / "in.bin", RandomBytes(1'000'000, 8));
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        if (::chdir(scene.dir.Path().c_str()) != 0 || ::dup2(pipeEnds[1], STDOUT_FILENO) < 0 ||
            ::setrlimit(RLIMIT_CORE, &noCore) != 0)
            ::_exit(123);
        if (c.ignoredAtStart)
            std::signal(c.signal, SIG_IGN);
        if (c.namedTemporaries)
            FailCall("O_TMPFILE", "", EOPNOTSUPP);
        ::execl(TABULIX_CONVERT_EXE, TABULIX_CONVERT_EXE, "-n", "x", "--header", "out.h", "in.bin", "-",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int waiting = 0;
    while ((::ioctl(pipeEnds[0], FIONREAD, &waiting) != 0 || waiting == 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(waiting, 0) << "no text on standard output";
    if (c.namedTemporaries) {
        ASSERT_EQ(Names(scene.dir.Path()).size(), 4u) << "no temporary header seen";
    }
    if (c.signal == 0)
        ::close(pipeEnds[0]);
    else
        ::kill(child, c.signal);
    // An ignored signal is dropped when sent; one that was not would be taken before the write it
    // interrupts returns, so reading the rest now cannot hide it.
    std::string text;
    if (c.signal != 0) {
        char block[65536];
        for (ssize_t n; (n = ::read(pipeEnds[0], block, sizeof block)) > 0;)
            text.append(block, static_cast<std::size_t>(n));
        ::close(pipeEnds[0]);
    }
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    if (c.ignoredAtStart) {
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
        EXPECT_TRUE(text.ends_with("};\r\n"));
        EXPECT_NE(ReadFile(scene.dir / "out.h"), "old header\n");
        EXPECT_EQ(Names(scene.dir.Path()), (std::set<std::string>{"in.bin", "out.C", "out.h"}));
        return;
    }
    EXPECT_TRUE(WIFSIGNALED(raw));
    EXPECT_EQ(WTERMSIG(raw), c.signal == 0 ? SIGPIPE : c.signal);
    scene.ExpectUntouched();
#endif
}

#ifdef _WIN32
// The same cases by name, for their skip: Windows has none of these signals.
INSTANTIATE_TEST_SUITE_P(, SignalledReplacement,
                         testing::Values(SignalCase{"Terminated", 0, false},
                                         SignalCase{"ReaderGone", 0, false}, SignalCase{"Quit", 0, false},
                                         SignalCase{"User1", 0, false}, SignalCase{"Alarm", 0, false},
                                         SignalCase{"CpuTimeLimit", 0, false},
                                         SignalCase{"RealTime", 0, false}, SignalCase{"Abort", 0, false},
                                         SignalCase{"SegvSent", 0, false}, SignalCase{"BusSent", 0, false},
                                         SignalCase{"FpeSent", 0, false}, SignalCase{"IllSent", 0, false},
                                         SignalCase{"Trap", 0, false}, SignalCase{"BadSystemCall", 0, false},
                                         SignalCase{"HangUpUnderNohup", 0, true},
                                         SignalCase{"TerminatedWithNamedTemporaries", 0, false}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });
#else
INSTANTIATE_TEST_SUITE_P(
    , SignalledReplacement,
    testing::Values(SignalCase{"Terminated", SIGTERM, false}, SignalCase{"ReaderGone", 0, false},
                    SignalCase{"Quit", SIGQUIT, false}, SignalCase{"User1", SIGUSR1, false},
                    SignalCase{"Alarm", SIGALRM, false}, SignalCase{"CpuTimeLimit", SIGXCPU, false},
                    SignalCase{"RealTime", SIGRTMIN + 1, false},
                    // Sent by another program, as a watchdog sends ABRT: not crashes of the program.
                    SignalCase{"Abort", SIGABRT, false}, SignalCase{"SegvSent", SIGSEGV, false},
                    SignalCase{"BusSent", SIGBUS, false}, SignalCase{"FpeSent", SIGFPE, false},
                    SignalCase{"IllSent", SIGILL, false}, SignalCase{"Trap", SIGTRAP, false},
                    SignalCase{"BadSystemCall", SIGSYS, false}, SignalCase{"HangUpUnderNohup", SIGHUP, true},
                    SignalCase{"TerminatedWithNamedTemporaries", SIGTERM, false, true}),
    [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });
#endif

#ifndef _WIN32
// The files in folder (canonical) that process pid has open, by inode, with their sizes.
std::map<ino_t, off_t> OpenFilesIn(pid_t pid, const std::string& folder) {
    std::map<ino_t, off_t> files;
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        struct stat st {};
        if (fs::read_symlink(entry.path(), error).string().rfind(folder + "/", 0) == 0 &&
            ::stat(entry.path().c_str(), &st) == 0)
            files[st.st_ino] = st.st_size;
    }
    return files;
}

// The names in folder, a temporary file's random part shown as "*".
std::set<std::string> NamesShown(const fs::path& folder) {
    std::set<std::string> names;
    for (std::string name : Names(folder)) {
        if (name.starts_with(".") && name.size() > 9 && name[name.size() - 9] == '.')
            name.replace(name.size() - 8, 8, "*");
        names.insert(name);
    }
    return names;
}
#endif

// KILL, which no handler sees, while the converter waits for more of a slow input, part of the text
// written: its temporary files have no names yet, so nothing is left of them. Where the file system
// makes no file without a name (the shim says so), they are named from the start and stay.
TEST(Replacement, AKillWhileTheTextIsWrittenLeavesNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "KILL is POSIX's (TerminateProcess: tests/cli/windows)";
#else
    struct KillCase {
        const char* what;
        bool header;
        bool existing;  // out.C and out.h hold an old text
        bool namedTemporaries;
        std::set<std::string> left;
    };
    const std::vector<KillCase> cases = {
        {"a new output", false, false, false, {}},
        {"a new output and header", true, false, false, {}},
        {"an output replaced", false, true, false, {"out.C", "out.h"}},
        {"an output and its header replaced", true, true, false, {"out.C", "out.h"}},
        {"named temporaries", true, true, true, {"out.C", "out.h", ".out.C.*", ".out.h.*"}},
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        {
            const int probe = ::open(dir.Path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (probe < 0)
                GTEST_SKIP() << "the test folder's file system makes no file without a name";
            ::close(probe);
        }
        if (c.existing) {
            WriteFile(dir / "out.C", "old text\n");
            WriteFile(dir / "out.h", "old header\n");
        }
        int input[2];
        ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(dir.Path().c_str()) != 0 || ::dup2(input[0], STDIN_FILENO) < 0)
                ::_exit(123);
            if (c.namedTemporaries)
                FailCall("O_TMPFILE", "", EOPNOTSUPP);
            if (c.header)
                ::execl(TABULIX_CONVERT_EXE, TABULIX_CONVERT_EXE, "--header", "out.h", "-", "out.C",
                        static_cast<char*>(nullptr));
            else
                ::execl(TABULIX_CONVERT_EXE, TABULIX_CONVERT_EXE, "-", "out.C", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(child, 0);
        ::close(input[0]);
        // Enough for text to reach the output's temporary file; then the input pauses, and the run waits.
        const std::string part = RandomBytes(200'000, 9);
        ASSERT_EQ(::write(input[1], part.data(), part.size()), static_cast<ssize_t>(part.size()));
        const std::string folder = fs::canonical(dir.Path()).string();
        const std::size_t files = c.header ? 2 : 1;
        const auto written = [&] {
            const std::map<ino_t, off_t> open = OpenFilesIn(child, folder);
            return open.size() == files &&
                   std::any_of(open.begin(), open.end(), [](const auto& file) { return file.second > 0; });
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int unread = 1;
        while ((::ioctl(input[1], FIONREAD, &unread) != 0 || unread > 0 || !written()) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(unread == 0 && written()) << "the run never waited with text written";
        ::kill(child, SIGKILL);
        int raw = 0;
        ASSERT_EQ(::waitpid(child, &raw, 0), child);
        ::close(input[1]);
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL) << raw;
        EXPECT_EQ(NamesShown(dir.Path()), c.left);
        if (c.existing) {
            EXPECT_EQ(ReadFile(dir / "out.C"), "old text\n");
            EXPECT_EQ(ReadFile(dir / "out.h"), "old header\n");
        }
    }
#endif
}

TEST(Replacement, AFailedAppendToStandardOutputKeepsWhatWasThere) {
#ifdef _WIN32
    GTEST_SKIP() << "a process's file size limit (RLIMIT_FSIZE) is POSIX's";
#else
    // Standard output is written directly; after a short write only this run's text is cut back.
    Scene scene;
    const std::string before(1000, 'x');
    WriteFile(scene.dir / "all.c", before);
    const CliRun run = scene.Run({"-n", "x", "in.bin", "-"}, [] {
        const int fd = ::open("all.c", O_WRONLY | O_APPEND);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0)
            ::_exit(122);
        LimitFileSize(1500);
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tabulix-convert: standard output: cannot write the output: File too large\n");
    const std::string after = ReadFile(scene.dir / "all.c");
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_LE(after.size(), 1500u);
    EXPECT_EQ((after.size() - before.size()) % 128, 0u);  // whole 128-byte blocks of the new text
#endif
}

// INPUT is read as the text is written, and standard output is written directly: where that is INPUT's
// own file, the text would be read back as input without end. The run is refused as any OUTPUT that is
// INPUT is.
TEST(Replacement, StandardOutputOnTheInputIsRefused) {
    Scene scene;
    const std::string input = ReadFile(scene.dir / "in.bin");
    const std::string inBin = scene.dir / "in.bin";
    CliStreams appendedToStdout = InFolder(scene.dir);
    appendedToStdout.stdoutPath = inBin;
    appendedToStdout.stdoutAppends = true;
    CliStreams fromAndToIt = appendedToStdout;
    fromAndToIt.stdinPath = inBin;
    CliStreams appendedToStderr = InFolder(scene.dir);
    appendedToStderr.stderrPath = inBin;
    const struct {
        const char* name;
        std::vector<std::string> args;
        CliStreams streams;
        std::string why;
    } cases[] = {
        {"StandardOutput",
         {"-n", "x", "in.bin", "-"},
         appendedToStdout,
         "'in.bin' and standard output are the same file"},
        {"FromStandardInput",
         {"-n", "x", "-", "-"},
         fromAndToIt,
         "standard input and standard output are the same file"},
        {"OutputNamingTheStandardError",
         {"in.bin", "in.bin"},
         appendedToStderr,
         "'in.bin' and 'in.bin' are the same file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = RunCli(scene.dir, c.args, c.streams);
        EXPECT_EQ(run.status, 2);
        const std::string after = ReadFile(scene.dir / "in.bin");
        ASSERT_TRUE(after.starts_with(input));
        // Told on standard error, which is INPUT itself in the last case.
        EXPECT_TRUE((run.err + after.substr(input.size())).starts_with("tabulix-convert: " + c.why + "\n"))
            << run.err;
        WriteFile(scene.dir / "in.bin", input);
    }
    scene.ExpectUntouched();
}

TEST(Replacement, KeepsTheModeOfAReplacedFileAndGivesANewOneTheUsualMode) {
#ifdef _WIN32
    GTEST_SKIP() << "file modes and the umask are POSIX's";
#else
    Scene scene;
    fs::permissions(scene.dir / "out.C",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    for (const char* output : {"out.C", "fresh.C"}) {
        const CliRun run = scene.Run({"in.bin", output}, [] { ::umask(027); });
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(ReadFile(scene.dir / output) == JobText(scene.dir, scene.dir / "in.bin", 4, output));
    }
    EXPECT_EQ(Mode(scene.dir / "out.C"), 0604u);
    EXPECT_EQ(Mode(scene.dir / "fresh.C"), 0640u);
    EXPECT_EQ(Names(scene.dir.Path()), (std::set<std::string>{"in.bin", "out.C", "out.h", "fresh.C"}));
#endif
}

#ifndef _WIN32
// What a shell command prints, or nothing where it fails.
std::optional<std::string> Output(const std::string& command, const TempDir& dir) {
    const std::string out = dir.Path().string() + ".command";
    const int status = std::system(("(" + command + ") > '" + out + "' 2>/dev/null").c_str());
    std::string text = ReadFile(out);
    fs::remove(out);
    return status == 0 ? std::optional(text) : std::nullopt;
}
#endif

// What makes up a file's permissions on Linux: its mode, ACL and extended attributes (owner and group in
// the cases of another user's file above). A replaced file keeps them all, and gets none that it did
// not have, not even the ACL the folder's default gives new files.
TEST(Replacement, KeepsTheAccessControlListAndExtendedAttributes) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX ACLs and extended attributes (setfacl, setfattr) are Linux's";
#else
    Scene scene;
    const std::string in = "cd '" + scene.dir.Path().string() + "' && ";
    fs::create_directory(scene.dir / "shared");
    WriteFile(scene.dir / "shared/plain.C", "old\n");
    fs::permissions(scene.dir / "shared/plain.C", fs::perms::owner_read | fs::perms::owner_write);
    if (!Output(in + "setfacl --set user::rw-,user:1000:rw-,group::r--,mask::rw-,other::--- out.C",
                scene.dir) ||
        !Output(in + "setfacl -d -m user:1000:rwx shared", scene.dir))
        GTEST_SKIP() << "no ACLs on the temporary folder's file system (or no setfacl: package acl)";
    if (!Output(in + "setfattr -n user.tag -v blue out.C", scene.dir))
        GTEST_SKIP()
            << "no user attributes on the temporary folder's file system (or no setfattr: package attr)";
    const std::string permissions = in +
                                    "stat -c %a out.C shared/plain.C && getfacl -cp out.C shared/plain.C && "
                                    "getfattr -d out.C shared/plain.C";
    const std::optional<std::string> before = Output(permissions, scene.dir);
    ASSERT_TRUE(before);
    for (const char* output : {"out.C", "shared/plain.C"}) {
        const CliRun run = scene.Run({"-n", "x", "in.bin", output});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(ReadFile(scene.dir / output).ends_with("};\r\n"));
    }
    EXPECT_EQ(Output(permissions, scene.dir), before);
    EXPECT_EQ(Names(scene.dir.Path() / "shared"), std::set<std::string>{"plain.C"});
#endif
}

// Starts the converter in folder without waiting for it.
StartedProgram StartCli(const TempDir& folder, const std::vector<std::string>& args) {
    return StartProgram(ConverterPath(), args, folder.Path());
}

int ExitStatus(StartedProgram&& child) {
    return child.Wait();
}

// Another program swaps OUTPUT with another file, over and over, while the converter checks and replaces
// it. Whatever it finds, the converter never writes into a file it did not make: the old files' bytes
// stay as they were (read through descriptors kept open on them), and each name ends with an old text
// or a whole array.
TEST(Replacement, AFileSwappedUnderTheChecksIsNeverWrittenInPlace) {
#ifdef _WIN32
    GTEST_SKIP() << "an exchange of two names (renameat2 RENAME_EXCHANGE) is Linux's";
#else
    Scene scene;
    const std::string array = JobText(scene.dir, scene.dir / "in.bin", 4, "out.C");
    int failed = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        WriteFile(scene.dir / "out.C", "old text\n");
        WriteFile(scene.dir / "b.C", "other text\n");
        const int oldOut = ::open((scene.dir / "out.C").c_str(), O_RDONLY | O_CLOEXEC);
        const int oldB = ::open((scene.dir / "b.C").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(oldOut, 0);
        ASSERT_GE(oldB, 0);
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            while (!stop)
                ::renameat2(AT_FDCWD, (scene.dir / "out.C").c_str(), AT_FDCWD, (scene.dir / "b.C").c_str(),
                            RENAME_EXCHANGE);
        });
        const int status = ExitStatus(StartCli(scene.dir, {"in.bin", "out.C"}));
        stop = true;
        swapper.join();
        // A run that gave up after the file kept changing (EAGAIN) fails, and changes nothing either.
        EXPECT_TRUE(status == 0 || status == 1) << status;
        failed += status != 0;
        const auto bytesOf = [](int fd) {
            char text[64];
            const ssize_t n = ::pread(fd, text, sizeof text, 0);
            ::close(fd);
            return std::string(text, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        };
        EXPECT_EQ(bytesOf(oldOut), "old text\n");
        EXPECT_EQ(bytesOf(oldB), "other text\n");
        int arrays = 0;
        for (const char* name : {"out.C", "b.C"}) {
            const std::string text = ReadFile(scene.dir / name);
            EXPECT_TRUE(text == "old text\n" || text == "other text\n" || text == array) << Shown(text);
            arrays += text == array;
        }
        EXPECT_EQ(arrays, status == 0 ? 1 : 0);
        EXPECT_EQ(Names(scene.dir.Path()), (std::set<std::string>{"b.C", "in.bin", "out.C", "out.h"}));
    }
    EXPECT_LT(failed, 40);
#endif
}

// Two runs with different inputs write the same OUTPUT and header at the same moment, many times: each
// time, OUTPUT and header are one run's pair (the header's size is the array's).
TEST(Replacement, TwoRunsAtOnceLeaveOneRunsPair) {
    Scene scene;
    WriteFile(scene.dir / "a.bin", RandomBytes(3000, 1));
    WriteFile(scene.dir / "b.bin", RandomBytes(5000, 2));
    std::map<std::string, std::string> arrays;  // the array's rows, by the header's size
    for (const char* input : {"a.bin", "b.bin"}) {
        const std::string job = JobText(scene.dir, scene.dir / input, 4, "out.C");
        arrays[ReadFile(scene.dir / input).size() == 3000 ? "3000" : "5000"] = job.substr(job.find('\n') + 1);
    }
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        StartedProgram first = StartCli(scene.dir, {"--header", "out.h", "a.bin", "out.C"});
        StartedProgram second = StartCli(scene.dir, {"--header", "out.h", "b.bin", "out.C"});
        ASSERT_EQ(ExitStatus(std::move(first)), 0);
        ASSERT_EQ(ExitStatus(std::move(second)), 0);
        const std::string header = ReadFile(scene.dir / "out.h");
        const std::size_t size = header.find("#define OUT_SIZE ");
        ASSERT_NE(size, std::string::npos) << header;
        const std::string bytes = header.substr(size + 17, 4);
        ASSERT_TRUE(arrays.contains(bytes)) << header;
        ASSERT_TRUE(ReadFile(scene.dir / "out.C").ends_with(arrays[bytes])) << "the header says " << bytes;
        ASSERT_EQ(Names(scene.dir.Path()),
                  (std::set<std::string>{"a.bin", "b.bin", "in.bin", "out.C", "out.h"}));
        // A first run of the next round may find either text in place.
    }
}

TEST(Replacement, ThroughASymbolicLinkTheTargetGetsTheText) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links are POSIX's (on Windows they need a privilege)";
#else
    Scene scene;
    fs::create_directory(scene.dir / "real");
    WriteFile(scene.dir / "real/target.C", "old\n");
    fs::create_symlink("real/target.C", scene.dir / "link.C");
    const CliRun run = scene.Run({"in.bin", "link.C"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(scene.dir / "link.C"));
    EXPECT_TRUE(ReadFile(scene.dir / "real/target.C") ==
                JobText(scene.dir, scene.dir / "in.bin", 4, "link.C"));
    EXPECT_EQ(Names(scene.dir.Path() / "real"), std::set<std::string>{"target.C"});
#endif
}

// A file whose new text is the text it holds is left alone, its time and inode too, so that a build
// recompiles nothing that depends on it; a file whose text changes is replaced.
TEST(Replacement, AFileThatWouldGetTheTextItHoldsIsLeftAlone) {
    Scene scene;
    const std::vector<std::string> args{"--header", "out.h", "in.bin", "out.C"};
    ASSERT_EQ(scene.Run(args).status, 0);
#ifdef _WIN32
    // Windows' file ids are not the runtime's: a file left alone keeps the time set on it long ago,
    // which a replacement (a new file) or a write would not.
    fs::file_time_type before[2]{};
    const auto age = [&] {
        for (int i = 0; i < 2; ++i) {
            const fs::path file = scene.dir.Path() / (i == 0 ? "out.C" : "out.h");
            fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20));
            before[i] = fs::last_write_time(file);
        }
    };
    const auto kept = [&](int i) {
        return fs::last_write_time(scene.dir.Path() / (i == 0 ? "out.C" : "out.h")) == before[i];
    };
#else
    struct stat before[2]{};
    const auto age = [&] {
        // A time long past, so that any write would show.
        const timespec past[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
        for (int i = 0; i < 2; ++i) {
            const std::string file = scene.dir / (i == 0 ? "out.C" : "out.h");
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), past, 0), 0);
            ASSERT_EQ(::stat(file.c_str(), &before[i]), 0);
        }
    };
    const auto kept = [&](int i) {
        struct stat after {};
        EXPECT_EQ(::stat((scene.dir / (i == 0 ? "out.C" : "out.h")).c_str(), &after), 0);
        return after.st_ino == before[i].st_ino && after.st_mtim.tv_sec == before[i].st_mtim.tv_sec;
    };
#endif
    age();
    ASSERT_EQ(scene.Run(args).status, 0);
    EXPECT_TRUE(kept(0));
    EXPECT_TRUE(kept(1));

    // New bytes of the same size: a new source, the same header.
    std::string bytes = ReadFile(scene.dir / "in.bin");
    bytes.back() = static_cast<char>(bytes.back() ^ 1);
    WriteFile(scene.dir / "in.bin", bytes);
    age();
    const CliRun run = scene.Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(kept(0));
    const std::string job = JobText(scene.dir, scene.dir / "in.bin", 4, "out.C");
    EXPECT_TRUE(ReadFile(scene.dir / "out.C").ends_with(job.substr(job.find('\n') + 1)));
    EXPECT_TRUE(kept(1));
    EXPECT_EQ(Names(scene.dir.Path()), (std::set<std::string>{"in.bin", "out.C", "out.h"}));
}

TEST(Replacement, APipeIsWrittenDirectly) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs are POSIX's";
#else
    Scene scene;
    WriteFile(scene.dir / "in.bin", "abc");
    ASSERT_EQ(::mkfifo((scene.dir / "out.fifo").c_str(), 0600), 0);
    // A reader must be there first; the short text fits the pipe's buffer.
    const int reader = ::open((scene.dir / "out.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const CliRun run = scene.Run({"in.bin", "out.fifo"});
    char text[256];
    const ssize_t got = ::read(reader, text, sizeof text);
    ::close(reader);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(std::max<ssize_t>(got, 0))),
              "unsigned int\tout[]={\r\n0x00636261};\r\n");
    EXPECT_TRUE(fs::is_fifo(scene.dir / "out.fifo"));
#endif
}

}  // namespace
}  // namespace tabulix::test
