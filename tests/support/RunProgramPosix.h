#pragma once
// The POSIX side of RunProgram.h: fork and exec, the collected streams in files.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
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
        redirect(streams.stdoutPath.empty() ? out : streams.stdoutPath, O_WRONLY | O_CREAT | O_TRUNC,
                 STDOUT_FILENO);
        redirect(err, O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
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
    CliRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), "", ReadFile(err)};
    if (streams.stdoutPath.empty())
        run.out = ReadFile(out);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}

}  // namespace tabulix::test
