// A folder's lock held by another program: the run says so early, waits for it, and gives up after its
// bound with every file as it was, in the command line and in the window's conversion alike.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../support/LockHolder.h"
#include "RunCli.h"
#include "TempDir.h"
#include "convert/ConvertFile.h"
#include "convert/Errors.h"
#include "convert/files/FileReplacement.h"

extern char** environ;

namespace tabulix::test {
namespace {

using Clock = std::chrono::steady_clock;

// A converter run in folder whose standard error is read as it comes.
class RunningCli {
  public:
    RunningCli(const TempDir& folder, const std::vector<std::string>& args) {
        int err[2];
        if (::pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(folder.Path().c_str()) != 0 || ::dup2(err[1], STDERR_FILENO) < 0)
                ::_exit(126);
            std::vector<char*> argv{const_cast<char*>(TABULIX_CONVERT_EXE)};
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execve(TABULIX_CONVERT_EXE, argv.data(), environ);
            ::_exit(127);
        }
        ::close(err[1]);
        err_ = err[0];
    }
    ~RunningCli() {
        if (pid_ > 0)
            Finish();
    }
    RunningCli(const RunningCli&) = delete;
    RunningCli& operator=(const RunningCli&) = delete;

    // Standard error's first line, once the program has written it; empty where it ended without one.
    std::string FirstLine() {
        while (err_text_.find('\n') == std::string::npos && ReadSome()) {
        }
        return err_text_.substr(0, err_text_.find('\n') + 1);
    }
    // Whether the program has ended.
    bool Ended() {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_)
            return false;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        return true;
    }
    // The exit status and all of standard error, once the program ends.
    std::pair<int, std::string> Finish() {
        while (ReadSome()) {
        }
        ::close(err_);
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = -1;
        }
        return {status_, err_text_};
    }

  private:
    bool ReadSome() {
        char buffer[4096];
        const ssize_t n = ::read(err_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        err_text_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int err_ = -1;
    int status_ = -1;
    std::string err_text_;
};

struct Folder {
    TempDir dir;
    std::string notice;  // what the converter says while it waits for the folder's lock

    Folder() {
        WriteFile(dir / "in.bin", "\x01\x02\x03");
        WriteFile(dir / "out.c", "old text\n");
        WriteFile(dir / "out.h", "old header\n");
        notice = "tabulix-convert: waiting for another program holding the lock of " +
                 std::filesystem::canonical(dir.Path()).string() + "\n";
    }
    void ExpectAsItWas() const {
        EXPECT_EQ(ReadFile(dir / "out.c"), "old text\n");
        EXPECT_EQ(ReadFile(dir / "out.h"), "old header\n");
        std::set<std::string> names = Names(dir.Path());
        names.erase("in.c");  // the source of --extract
        EXPECT_EQ(names, (std::set<std::string>{"in.bin", "out.c", "out.h"}));
    }
};

const std::vector<std::string> args = {"--header", "out.h", "in.bin", "out.c"};

// A run into folder while another process holds its lock: told early, given up after the bound.
void ExpectGivenUp(const Folder& folder, const std::vector<std::string>& runArgs) {
    const LockHolder holder(folder.dir.Path());
    const Clock::time_point start = Clock::now();
    RunningCli run(folder.dir, runArgs);
    EXPECT_EQ(run.FirstLine(), folder.notice);
    // Told while it waits, long before the bound.
    EXPECT_FALSE(run.Ended());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(LockWaitSeconds / 2));
    const auto [status, err] = run.Finish();
    EXPECT_GE(Clock::now() - start, std::chrono::seconds(LockWaitSeconds));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, folder.notice +
                       "tabulix-convert: out.c: cannot replace the output: Resource temporarily "
                       "unavailable\n");
    folder.ExpectAsItWas();
}

TEST(LockWait, TheRunSaysItWaitsAndGivesUpAfterTheBoundWithEverythingAsItWas) {
    const Folder folder;
    ExpectGivenUp(folder, args);
}

TEST(LockWait, ExtractGivesUpAsTheConversionDoes) {
    const Folder folder;
    WriteFile(folder.dir / "in.c", "unsigned char\tin[]={\r\n0x01,0x02};\r\n");
    ExpectGivenUp(folder, {"--extract", "in.c", "out.c"});
}

TEST(LockWait, TheRunGoesOnOnceTheLockIsLetGo) {
    Folder folder;
    LockHolder holder(folder.dir.Path());
    RunningCli run(folder.dir, args);
    EXPECT_EQ(run.FirstLine(), folder.notice);
    holder.Release();
    const auto [status, err] = run.Finish();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, folder.notice);
    EXPECT_NE(ReadFile(folder.dir / "out.c"), "old text\n");
    EXPECT_NE(ReadFile(folder.dir / "out.h"), "old header\n");
    EXPECT_EQ(Names(folder.dir.Path()), (std::set<std::string>{"in.bin", "out.c", "out.h"}));
}

TEST(LockWait, TheWindowsConversionFailsWithALockViolation) {
    Folder folder;
    const LockHolder holder(folder.dir.Path());
    try {
        Convert(folder.dir / "in.bin", folder.dir / "out.c", 4);
        FAIL() << "the conversion did not fail";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Code(), CodeLockViolation);
        EXPECT_STREQ(e.what(), "I/O ｴﾗｰ (33)");
    }
    folder.ExpectAsItWas();
}

}  // namespace
}  // namespace tabulix::test
