// Failed file steps: the codes, their messages, and what a failure leaves behind.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ExpectError.h"
#ifndef _WIN32
#include "Nobody.h"
#include "SizeLimit.h"
#endif
#include "TempDir.h"
#include "convert/Errors.h"
#include "convert/files/ErrnoCodes.h"

namespace tabulix::test {
namespace {

namespace fs = std::filesystem;

struct MessageCase {
    int code;
    std::string message;
};

TEST(ErrorMessages, FollowTheCode) {
    const MessageCase cases[] = {
        {2, "ﾌｧｲﾙが見つかりません"},
        {3, "不正なﾌｧｲﾙ名です"},
        {4, "ｵｰﾌﾟﾝしたﾌｧｲﾙが多すぎます"},
        {5, "ﾌｧｲﾙへのｱｸｾｽが拒否されました"},
        {100, "ﾌｧｲﾙの末尾以降を読み込みました"},
        {101, "ﾃﾞｨｽｸがいっぱいです"},
        {106, "入力値が数値ではありません"},
        {32, "I/O ｴﾗｰ (32)"},
        {1005, "I/O ｴﾗｰ (1005)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(EInOutError::MessageFor(c.code), c.message);
        const EInOutError error(c.code);
        EXPECT_EQ(error.Code(), c.code);
        EXPECT_STREQ(error.what(), c.message.c_str());
    }
    EXPECT_STREQ(EOutOfMemory().what(), "ﾒﾓﾘが足りません");
}

TEST(ErrnoCodes, MapTheSystemsFailures) {
#ifdef _WIN32
    GTEST_SKIP() << "errno is POSIX's error number "
                    "(Windows' errors: WindowsErrorCodes in tests/convert/windows)";
#else
    const std::pair<int, int> cases[] = {
        {ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4},   {ENFILE, 4},   {EACCES, 5},
        {EPERM, 5},  {EROFS, 5},   {EISDIR, 5},       {ENOSPC, 101}, {EDQUOT, 101},
    };
    for (const auto& [err, code] : cases)
        EXPECT_EQ(CodeForErrno(err), code) << "errno " << err;
    // EIO is errno 5: it must not read as access denied, nor as any code that has a message of its own.
    EXPECT_EQ(EInOutError::MessageFor(CodeForErrno(EIO)),
              "I/O ｴﾗｰ (" + std::to_string(CodeForErrno(EIO)) + ")");
#endif
}

// A FIFO at path, for the cases that are POSIX's (skipped on Windows before their setup runs).
void MakeFifo(const std::string& path) {
#ifdef _WIN32
    throw std::runtime_error("no FIFO on Windows: " + path);
#else
    if (::mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo");
#endif
}

struct FailureCase {
    const char* name;
    // Prepares the folder; returns the input and output paths.
    std::function<std::pair<std::string, std::string>(const TempDir&)> setup;
    int code;
    std::string message;
    bool outputCreated;
    const char* posixOnly = nullptr;  // why the case is POSIX's by nature, where it is
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class FailingStep : public testing::TestWithParam<FailureCase> {};

TEST_P(FailingStep, RaisesCodeAndMessage) {
    const FailureCase& c = GetParam();
#ifdef _WIN32
    if (c.posixOnly)
        GTEST_SKIP() << c.posixOnly;
#endif
    TempDir dir;
    const auto [input, output] = c.setup(dir);
    const std::size_t descriptors = OpenDescriptors();
    ExpectInOutError([&] { Convert(input, output, 1); }, c.code, c.message);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    if (!c.outputCreated) {
        std::error_code tooLong;
        EXPECT_FALSE(fs::exists(output, tooLong));
    }
}

std::string Input(const TempDir& dir) {
    WriteFile(dir / "in.bin", "abc");
    return dir / "in.bin";
}

INSTANTIATE_TEST_SUITE_P(
    , FailingStep,
    testing::Values(
        FailureCase{"MissingInput", [](const TempDir& d) { return std::pair(d / "none.bin", d / "out.C"); },
                    2, "ﾌｧｲﾙが見つかりません", false},
        FailureCase{"InputInMissingFolder",
                    [](const TempDir& d) { return std::pair(d / "nowhere/in.bin", d / "out.C"); }, 3,
                    "不正なﾌｧｲﾙ名です", false},
        FailureCase{"FolderAsInput",
                    [](const TempDir& d) { return std::pair(d.Path().string(), d / "out.C"); }, 5,
                    "ﾌｧｲﾙへのｱｸｾｽが拒否されました", false},
        FailureCase{"FifoAsInputDoesNotBlock",
                    [](const TempDir& d) {
                        MakeFifo(d / "fifo");
                        return std::pair(d / "fifo", d / "out.C");
                    },
                    5, "ﾌｧｲﾙへのｱｸｾｽが拒否されました", false, "FIFOs are POSIX's"},
        FailureCase{"DeviceAsInput",
                    [](const TempDir& d) { return std::pair(std::string("/dev/zero"), d / "out.C"); }, 5,
                    "ﾌｧｲﾙへのｱｸｾｽが拒否されました", false, "/dev/zero is a POSIX device file"},
        FailureCase{"MissingOutputFolder",
                    [](const TempDir& d) { return std::pair(Input(d), d / "nowhere/out.C"); }, 3,
                    "不正なﾌｧｲﾙ名です", false},
        FailureCase{"OutputNameTooLong",
                    [](const TempDir& d) { return std::pair(Input(d), d / std::string(300, 'x')); }, 3,
                    "不正なﾌｧｲﾙ名です", false},
        FailureCase{"FolderAsOutput", [](const TempDir& d) { return std::pair(Input(d), d.Path().string()); },
                    5, "ﾌｧｲﾙへのｱｸｾｽが拒否されました", true},
        FailureCase{"FifoWithoutReaderAsOutput",
                    [](const TempDir& d) {
                        MakeFifo(d / "fifo");
                        return std::pair(Input(d), d / "fifo");
                    },
                    5, "ﾌｧｲﾙへのｱｸｾｽが拒否されました", true, "FIFOs are POSIX's"},
        FailureCase{"FullDisk",
                    [](const TempDir& d) { return std::pair(Input(d), std::string("/dev/full")); }, 101,
                    "ﾃﾞｨｽｸがいっぱいです", true, "/dev/full is Linux's device file"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

#ifndef _WIN32
// What a child process made of a piece of work: the exit status it chose, or -1 when a signal ended it.
int InChild(const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The code a conversion fails with (its low byte; 0 when it succeeds).
int FailureCode(const std::string& input, const std::string& output) {
    try {
        Convert(input, output, 1);
    } catch (const EInOutError& e) {
        return e.Code() & 0xFF;
    }
    return 0;
}

constexpr int CannotDrop = 254;
#endif

// Converts a readable and an unreadable input in folder as an unprivileged user where this is root (root
// reads every file). The child enters the folder before it drops the privilege, so the folders above it
// may be closed to that user (a temporary folder of mode 0700).
TEST(FailedStep, UnreadableInputIsAccessDenied) {
#ifdef _WIN32
    GTEST_SKIP() << "user ids and file modes are POSIX's";
#else
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all);
    WriteFile(dir / "ok.bin", "abc");
    fs::permissions(dir / "ok.bin", fs::perms::owner_read | fs::perms::others_read);
    WriteFile(dir / "in.bin", "abc");
    fs::permissions(dir / "in.bin", fs::perms::none);
    const int status = InChild([&] {
        if (::chdir(dir.Path().c_str()) != 0)
            return 253;
        if (!BecomeNobody())
            return CannotDrop;
        // The readable one converts: the user can reach the folder, so what is denied is the file.
        if (FailureCode("ok.bin", "ok.C") != 0)
            return 252;
        return FailureCode("in.bin", "out.C");
    });
    if (status == CannotDrop)
        GTEST_SKIP() << "cannot become user nobody here (setuid fails, as in a user namespace)";
    EXPECT_EQ(status, CodeAccessDenied);
    EXPECT_TRUE(fs::exists(dir / "ok.C"));
    EXPECT_FALSE(fs::exists(dir / "out.C"));
#endif
}

// Another user's file that the user may write (mode 0666, in a folder open to all): its replacement would
// be the user's own, so the window refuses it with access denied instead of taking it from its owner,
// and leaves it as it was.
TEST(FailedStep, AnotherUsersFileIsNotTakenFromIt) {
#ifdef _WIN32
    GTEST_SKIP() << "user ids and file modes are POSIX's";
#else
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file of another user needs root to set up";
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all);
    WriteFile(dir / "in.bin", "abc");
    WriteFile(dir / "out.C", "old text\n");
    fs::permissions(dir / "out.C", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                       fs::perms::group_write | fs::perms::others_read |
                                       fs::perms::others_write);
    const int status = InChild([&] {
        if (::chdir(dir.Path().c_str()) != 0)
            return 253;
        if (!BecomeNobody())
            return CannotDrop;
        return FailureCode("in.bin", "out.C");
    });
    if (status == CannotDrop)
        GTEST_SKIP() << "cannot become user nobody here (setuid fails, as in a user namespace)";
    EXPECT_EQ(status, CodeAccessDenied);
    EXPECT_EQ(ReadFile(dir / "out.C"), "old text\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
#endif
}

TEST(FailedStep, TooManyOpenFiles) {
#ifdef _WIN32
    GTEST_SKIP() << "a process's descriptor limit (RLIMIT_NOFILE) is POSIX's";
#else
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers' own checks need free descriptors; the plain build runs this";
#endif
    TempDir dir;
    const std::string input = Input(dir);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        fillers.push_back(fd);
    ExpectInOutError([&] { Convert(input, dir / "out.C", 1); }, 4, "ｵｰﾌﾟﾝしたﾌｧｲﾙが多すぎます");
    for (int fd : fillers)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(fs::exists(dir / "out.C"));
#endif
}

#ifndef _WIN32
// The address space this process holds now, from /proc/self/status.
rlim_t AddressSpace() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmSize:"))
            return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
    }
    throw std::runtime_error("no VmSize in /proc/self/status");
}
#endif

TEST(FailedStep, BufferTooLargeIsOutOfMemoryBeforeOutputExists) {
#ifdef _WIN32
    GTEST_SKIP() << "an address-space limit (RLIMIT_AS) on a forked child is POSIX's";
#else
    TempDir dir;
    // A sparse input far larger than the memory the child may take: its buffer cannot be had, whatever
    // the machine's overcommit setting would allow.
    const int fd = ::open((dir / "huge.bin").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const bool sparse = ::ftruncate(fd, off_t{1} << 42) == 0;
    ::close(fd);
    ASSERT_TRUE(sparse) << "the temporary folder holds no 4 TiB sparse file";
    const rlim_t room = AddressSpace() + (rlim_t{1} << 30);
    const int status = InChild([&] {
        const rlimit limit{room, room};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return 2;
        try {
            Convert(dir / "huge.bin", dir / "out.C", 1);
        } catch (const EOutOfMemory& e) {
            return std::string(e.what()) == "ﾒﾓﾘが足りません" ? 0 : 3;
        } catch (...) {
            return 4;
        }
        return 1;
    });
    EXPECT_EQ(status, 0) << "1: no failure, 3: another message, 4: another failure";
    EXPECT_FALSE(fs::exists(dir / "out.C"));
#endif
}

TEST(FailedWrite, LeavesWholeBuffersThatReachedTheFile) {
#ifdef _WIN32
    GTEST_SKIP() << "a process's file size limit (RLIMIT_FSIZE) is POSIX's";
#else
    TempDir dir;
    WriteFile(dir / "in.bin", RandomBytes(4000, 7));
    // Same file name in each folder, so the texts share their identifier.
    fs::create_directory(dir / "full");
    Convert(dir / "in.bin", dir / "full/out.C", 1);
    const std::string full = ReadFile(dir / "full/out.C");

    // 1000 bytes: the limit cuts into the 8th block; 1024: it falls right after the 8th.
    for (const rlim_t limit : {rlim_t{1000}, rlim_t{1024}}) {
        SCOPED_TRACE(limit);
        fs::create_directory(dir / std::to_string(limit));
        const std::string output = dir / (std::to_string(limit) + "/out.C");
        EXPECT_EQ(RunUnderSizeLimit(limit, [&] { Convert(dir / "in.bin", output, 1); }), 101);
        const std::size_t kept = limit / 128 * 128;
        EXPECT_EQ(ReadFile(output), full.substr(0, kept));
    }
#endif
}

}  // namespace
}  // namespace tabulix::test
