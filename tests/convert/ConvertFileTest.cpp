// The job's order of steps: prompt first, then read, then create; the width is taken after the prompt.
// An existing output is replaced only by a complete text.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include "SmallFileSystem.h"
#endif
#include "TempDir.h"
#include "convert/Errors.h"
#include "convert/files/FileReplacement.h"
#include "convert/files/TextOutputFile.h"

namespace tabulix::test {
namespace {

namespace fs = std::filesystem;

TEST(ConvertFile, CancelledPromptTouchesNothing) {
    TempDir dir;
    WriteFile(dir / "photo.jpeg", "abc");
    int widthAsked = 0;
    std::vector<std::string> presets;
    const auto cancel = [&](const std::string& preset) -> std::optional<std::string> {
        presets.push_back(preset);
        return std::nullopt;
    };
    const auto width = [&] { return ++widthAsked, 1; };

    ConvertFile(dir / "photo.jpeg", cancel, width);
    // A missing input is not even opened: cancelling comes first and raises nothing.
    EXPECT_NO_THROW(ConvertFile(dir / "missing.bin", cancel, width));

    EXPECT_EQ(presets, (std::vector<std::string>{dir / "photo.C", dir / "missing.C"}));
    EXPECT_EQ(widthAsked, 0);
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"photo.jpeg"});
    EXPECT_EQ(ReadFile(dir / "photo.jpeg"), "abc");
}

TEST(ConvertFile, MissingInputIsReportedAfterThePrompt) {
    TempDir dir;
    bool prompted = false;
    EXPECT_THROW(ConvertFile(
                     dir / "missing.bin",
                     [&](const std::string& preset) {
                         prompted = true;
                         return std::optional(preset);
                     },
                     [] { return 1; }),
                 EInOutError);
    EXPECT_TRUE(prompted);
    EXPECT_TRUE(Names(dir.Path()).empty());
}

TEST(ConvertFile, OutputMayReplaceTheInput) {
    TempDir dir;
    WriteFile(dir / "abc", "abc");
    Convert(dir / "abc", dir / "abc", 1);
    EXPECT_EQ(ReadFile(dir / "abc"), "unsigned char\tabc[]={\r\n0x61,0x62,0x63};\r\n");
}

TEST(ConvertFile, ReadOnlyInputAndExistingOutput) {
    TempDir dir;
    WriteFile(dir / "in.bin", "\x01");
    fs::permissions(dir / "in.bin", fs::perms::owner_read);
    WriteFile(dir / "out.C", std::string(1000, 'x'));  // replaced whole, not overwritten in place
    Convert(dir / "in.bin", dir / "out.C", 4);
    EXPECT_EQ(ReadFile(dir / "out.C"), "unsigned int\tout[]={\r\n0x00000001};\r\n");
}

TEST(ConvertFile, LongPathsAreNotCut) {
    TempDir dir;
    // Past 259 bytes the output name must stay whole: a cut name would be another file.
    fs::path folder = dir.Path();
    for (int i = 0; i < 4; ++i)
        folder /= std::string(100, static_cast<char>('a' + i));
    fs::create_directories(folder);
    const std::string input = (folder / "input.bin").string();
    const std::string output = (folder / "output.C").string();
    ASSERT_GT(output.size(), 400u);
    WriteFile(input, "a");
    Convert(input, output, 1);
    EXPECT_EQ(ReadFile(output), "unsigned char\toutput[]={\r\n0x61};\r\n");
}

// On Linux the array name is the output name's bytes as they are: UTF-8, or bytes that are no UTF-8.
TEST(ConvertFile, TheIdentifierKeepsTheNamesBytes) {
#ifdef _WIN32
    GTEST_SKIP() << "the window on Windows writes the name in the ANSI code page "
                    "(tests/convert/windows: WindowsAnsiNames)";
#endif
    TempDir dir;
    WriteFile(dir / "in.bin", "\x01");
    for (const std::string name : {"\xE8\xA1\xA8.C", "caf\xE9.C"}) {
        Convert(dir / "in.bin", dir / name, 1);
        EXPECT_EQ(ReadFile(dir / name),
                  "unsigned char\t" + name.substr(0, name.find('.')) + "[]={\r\n0x01};\r\n");
    }
}

// The window ended by a signal in the middle of a conversion (a session's end sends TERM or HUP): it ends
// at once, by that signal, and leaves the old output and no temporary file. The width is asked once the
// output's temporary file exists (without a name, where the file system makes such), so the signal comes
// there; a fault the program raises itself goes to
// the handler it had before (here one that exits 42).
TEST(ConvertFile, ASignalLeavesTheOldOutputAndNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "signals are POSIX's (Windows' console events: tests/cli/windows)";
#else
    struct SignalCase {
        const char* name;
        int signal;
        bool raisedByAFault;
    };
    for (const SignalCase& c :
         {SignalCase{"terminated", SIGTERM, false}, SignalCase{"hung up", SIGHUP, false},
          SignalCase{"interrupted", SIGINT, false}, SignalCase{"aborted", SIGABRT, false},
          SignalCase{"SEGV sent", SIGSEGV, false}, SignalCase{"a fault", SIGSEGV, true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "in.bin", "abc");
        WriteFile(dir / "out.C", "old text\n");
        int asked[2];  // a byte from the child when the width is asked
        ASSERT_EQ(::pipe(asked), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(asked[0]);
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            if (c.raisedByAFault)
                std::signal(SIGSEGV, [](int) { ::_exit(42); });
            InstallSignalCleanup();
            ConvertFile(
                dir / "in.bin", [&](const std::string&) { return std::optional(dir / "out.C"); },
                [&] {
                    if (c.raisedByAFault) {
                        // A real fault: a write to a page that may not be written.
                        void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                        *static_cast<volatile char*>(page) = 1;
                    }
                    if (::write(asked[1], "w", 1) != 1)
                        ::_exit(43);
                    ::pause();
                    return 1;
                });
            ::_exit(0);
        }
        ASSERT_GT(child, 0);
        ::close(asked[1]);
        if (!c.raisedByAFault) {
            char byte = 0;
            ASSERT_EQ(::read(asked[0], &byte, 1), 1) << "the width never asked";
            ::kill(child, c.signal);
        }
        ::close(asked[0]);
        int raw = 0;
        ASSERT_EQ(::waitpid(child, &raw, 0), child);
        if (c.raisedByAFault) {
            EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 42) << raw;
        } else {
            EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == c.signal) << raw;
        }
        EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"in.bin", "out.C"}));
        EXPECT_EQ(ReadFile(dir / "out.C"), "old text\n");
    }
#endif
}

// On a small file system of its own: table.C (the input itself in some cases), an old out.C of mode 0640
// and a link to it, link.C. Full, it has room for a few blocks of text only.
struct SmallDiskCase {
    const char* name;
    std::string input;  // in the small file system, or in.bin beside it
    std::string output;
    bool full;
    std::string report;  // the outcome, then every name there: what it holds and its mode
};

void PrintTo(const SmallDiskCase& c, std::ostream* os) {
    *os << c.name;
}

class SmallDisk : public testing::TestWithParam<SmallDiskCase> {};

#ifndef _WIN32
// What a name holds, told against the old bytes and the text the job should write.
std::string Described(const fs::path& path, const std::string& old, const std::string& array) {
    if (fs::is_symlink(path))
        return " -> " + fs::read_symlink(path).string();
    const std::string bytes = ReadFile(path.string());
    std::string what =
        bytes == old     ? "old"
        : bytes == array ? "array"
        : bytes.size() % TextOutputFile::BlockSize == 0 && array.starts_with(bytes) && !bytes.empty()
            ? "whole blocks of the array"
            : std::to_string(bytes.size()) + " other bytes";
    struct stat st {};
    ::stat(path.c_str(), &st);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
    return ": " + what + " mode " + mode;
}
#endif

TEST_P(SmallDisk, KeepsTheOldFileUnlessTheNewTextIsComplete) {
#ifdef _WIN32
    GTEST_SKIP() << "a small file system of the test's own is a tmpfs in a mount namespace, Linux's";
#else
    const SmallDiskCase& c = GetParam();
    TempDir dir;
    const std::string disk = dir / "disk";
    fs::create_directory(disk);
    WriteFile(dir / "in.bin", RandomBytes(20'000, 3));
    const SmallFileSystemRun run = OnSmallFileSystem(disk, "256k", [&] {
        try {
            ::umask(022);
            const std::map<std::string, std::string> old{{"table.C", RandomBytes(20'000, 4)},
                                                         {"out.C", "old text\n"}};
            for (const auto& [name, bytes] : old)
                WriteFile(disk + "/" + name, bytes);
            fs::permissions(disk + "/out.C",
                            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
            fs::create_symlink("out.C", disk + "/link.C");
            // The text the job should write, made beside the small file system.
            const std::string input = c.input == "in.bin" ? dir / "in.bin" : disk + "/" + c.input;
            WriteFile(dir / "source", ReadFile(input));
            fs::create_directory(dir / "expected");
            Convert(dir / "source", dir / ("expected/" + c.output), 4);
            const std::string array = ReadFile(dir / ("expected/" + c.output));
            if (c.full) {
                WriteFile(disk + "/room", std::string(8192, 'r'));
                FillUp(disk);
                fs::remove(disk + "/room");
            }
            std::string report = "done\n";
            try {
                Convert(input, disk + "/" + c.output, 4);
            } catch (const EInOutError& e) {
                report = "error " + std::to_string(e.Code()) + "\n";
            }
            std::set<std::string> names;
            for (const auto& entry : fs::directory_iterator(disk))
                names.insert(entry.path().filename().string());
            for (const auto& name : names) {
                if (name == "filler")
                    report += "filler\n";
                else
                    report += name +
                              Described(disk + "/" + name, old.contains(name) ? old.at(name) : "", array) +
                              "\n";
            }
            WriteFile(dir / "report", report);
            return 0;
        } catch (const std::exception& e) {
            WriteFile(dir / "report", std::string("the test failed: ") + e.what());
            return 1;
        }
    });
    if (!run.skipped.empty())
        GTEST_SKIP() << "no file system of the test's own: " << run.skipped;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(dir / "report"), c.report);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    , SmallDisk,
    testing::Values(
        SmallDiskCase{"TheInputItselfOnAFullDisk", "table.C", "table.C", true,
                      "error 101\nfiller\nlink.C -> out.C\nout.C: old mode 0640\ntable.C: old mode 0644\n"},
        SmallDiskCase{"AnExistingOutputOnAFullDisk", "in.bin", "out.C", true,
                      "error 101\nfiller\nlink.C -> out.C\nout.C: old mode 0640\ntable.C: old mode 0644\n"},
        // A new output keeps what whole blocks reached it.
        SmallDiskCase{
            "ANewOutputOnAFullDisk", "in.bin", "new.C", true,
            "error 101\nfiller\nlink.C -> out.C\nnew.C: whole blocks of the array mode 0644\nout.C: "
            "old mode 0640\ntable.C: old mode 0644\n"},
        SmallDiskCase{"TheInputItself", "table.C", "table.C", false,
                      "done\nlink.C -> out.C\nout.C: old mode 0640\ntable.C: array mode 0644\n"},
        SmallDiskCase{"ThroughALink", "in.bin", "link.C", false,
                      "done\nlink.C -> out.C\nout.C: array mode 0640\ntable.C: old mode 0644\n"}),
    [](const testing::TestParamInfo<SmallDiskCase>& info) { return std::string(info.param.name); });

// The window's conversion takes OUTPUT by the command line's rule: in a shared folder (sticky and
// writable by all), another user's FIFO at the chosen name gets nothing, another user's link there to
// the user's own file is not followed, and the conversion fails with "access denied".
TEST(ConvertFile, AnotherUsersFileInASharedFolderIsNotTaken) {
#ifdef _WIN32
    GTEST_SKIP() << "sticky folders and user ids are POSIX's";
#else
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users are planted by root";
    constexpr uid_t user = 65532, otherUser = 65534;
    std::string pattern = "/tmp/tabulix-shared-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path base = pattern;
    const struct Removed {
        fs::path folder;
        ~Removed() { RemoveFolder(folder); }
    } removed{base};
    fs::create_directory(base / "shared");
    fs::create_directory(base / "mine");  // the user's own folder
    WriteFile(base / "in.bin", "the user's secret");
    WriteFile(base / "mine/own.C", "the user's own text\n");
    ASSERT_EQ(::mkfifo((base / "shared/fifo.C").c_str(), 0666), 0);
    fs::create_symlink(base / "mine/own.C", base / "shared/link.C");
    ASSERT_EQ(::chmod(base.c_str(), 0711) | ::chmod((base / "shared").c_str(), 01777) |
                  ::chmod((base / "shared/fifo.C").c_str(), 0666) |
                  ::chown((base / "in.bin").c_str(), user, user) |
                  ::chown((base / "mine").c_str(), user, user) |
                  ::chown((base / "mine/own.C").c_str(), user, user) |
                  ::lchown((base / "shared/fifo.C").c_str(), otherUser, otherUser) |
                  ::lchown((base / "shared/link.C").c_str(), otherUser, otherUser),
              0);
    // Its reader there before, never waited for.
    const int reader = ::open((base / "shared/fifo.C").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    for (const char* output : {"fifo.C", "link.C"}) {
        SCOPED_TRACE(output);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
                ::_exit(125);
            try {
                Convert((base / "in.bin").string(), (base / "shared" / output).string(), 1);
            } catch (const EInOutError& e) {
                ::_exit(e.Code() == CodeAccessDenied ? 0 : 2);
            } catch (...) {
            }
            ::_exit(1);
        }
        int raw = 0;
        ASSERT_EQ(::waitpid(child, &raw, 0), child);
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
    }
    char received[64];
    EXPECT_LE(::read(reader, received, sizeof received), 0) << "the FIFO received the text";
    ::close(reader);
    EXPECT_EQ(ReadFile(base / "mine/own.C"), "the user's own text\n");
    EXPECT_EQ(Names(base / "shared"), (std::set<std::string>{"fifo.C", "link.C"}));
#endif
}

}  // namespace
}  // namespace tabulix::test
