#pragma once
// The POSIX side of RunProgram.h: fork and exec, the collected streams in files.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TestFiles.h"

extern char** environ;

namespace tabulix::test {

inline CliRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const CliStreams& streams, const std::filesystem::path& scratch) {
    const std::string out = scratch.string() + ".stdout", err = scratch.string() + ".stderr";
    const pid_t child = ::fork();
    if (child == 0) {
        const auto redirect = [](const std::string& path, int flags, int target) {
            const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
            if (fd < 0 || ::dup2(fd, target) < 0)
                ::_exit(126);
        };
        redirect(streams.stdinPath.empty() ? "/dev/null" : streams.stdinPath, O_RDONLY, STDIN_FILENO);
        redirect(streams.stdoutPath.empty() ? out : streams.stdoutPath,
                 streams.stdoutAppends ? O_WRONLY | O_APPEND : O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
        if (streams.stderrPath.empty())
            redirect(err, O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
        else
            redirect(streams.stderrPath, O_WRONLY | O_APPEND, STDERR_FILENO);
        // Opened before the change, which may drop to a user that cannot reach the build tree.
        const int programFd = ::open(program.c_str(), O_PATH | O_CLOEXEC);
        if (programFd < 0)
            ::_exit(127);
        if (!streams.folder.empty() && ::chdir(streams.folder.c_str()) != 0)
            ::_exit(123);
        if (streams.inChild)
            streams.inChild();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::fexecve(programFd, argv.data(), environ);
        ::_exit(127);
    }
    int raw = 0;
    ::waitpid(child, &raw, 0);
    CliRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), "", ""};
    if (streams.stderrPath.empty())
        run.err = ReadFile(err);
    if (streams.stdoutPath.empty())
        run.out = ReadFile(out);
    std::error_code none;  // neither is there where the stream went elsewhere
    std::filesystem::remove(out, none);
    std::filesystem::remove(err, none);
    return run;
}

class StartedProgram {
  public:
    explicit StartedProgram(pid_t child) : child_(child) {}
    StartedProgram(StartedProgram&& other) noexcept : child_(std::exchange(other.child_, -1)) {}
    StartedProgram& operator=(StartedProgram&&) = delete;
    ~StartedProgram() { Wait(); }

    int Wait() {
        if (child_ > 0) {
            int raw = 0;
            status_ = ::waitpid(child_, &raw, 0) == child_ && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            child_ = -1;
        }
        return status_;
    }

  private:
    pid_t child_;
    int status_ = -1;
};

inline StartedProgram StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                                   const std::filesystem::path& folder) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (::chdir(folder.c_str()) != 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0 ||
            ::dup2(null, STDERR_FILENO) < 0)
            ::_exit(123);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return StartedProgram(child);
}

}  // namespace tabulix::test
