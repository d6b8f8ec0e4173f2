#pragma once
// Runs tabulix-convert as a child process with chosen standard streams and an optional change to the
// child first (a limit, a user, a umask), and collects what it leaves.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"

extern char** environ;

namespace tabulix::test {

struct CliRun {
    int status;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

struct CliStreams {
    std::string stdinPath = "/dev/null";
    std::string stdoutPath;  // empty: collected into CliRun::out
    // Run in the child just before the converter starts, in the folder the child runs in; it may leave
    // with _exit to tell why it could not make its change.
    std::function<void()> inChild;
};

inline CliStreams FromStdin(std::string path) {
    CliStreams streams;
    streams.stdinPath = std::move(path);
    return streams;
}

inline CliStreams ToStdout(std::string path) {
    CliStreams streams;
    streams.stdoutPath = std::move(path);
    return streams;
}

inline CliStreams InChild(std::function<void()> change) {
    CliStreams streams;
    streams.inChild = std::move(change);
    return streams;
}

// In the child: the converter's call (renameat2 or unlinkat) given a name beginning with name fails with
// err (tests/cli/FailCall.c).
inline void FailCall(const std::string& call, const std::string& name, int err) {
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // The sanitizer's runtime need not come first then.
    const std::string options = std::string(sanitizer ? sanitizer : "") + ":verify_asan_link_order=0";
    if (::setenv("LD_PRELOAD", TABULIX_FAIL_CALL_LIB, 1) != 0 ||
        ::setenv("TABULIX_FAIL_CALL", call.c_str(), 1) != 0 ||
        ::setenv("TABULIX_FAIL_NAME", name.c_str(), 1) != 0 ||
        ::setenv("TABULIX_FAIL_ERRNO", std::to_string(err).c_str(), 1) != 0 ||
        ::setenv("ASAN_OPTIONS", options.c_str(), 1) != 0)
        ::_exit(121);
}

// The converter runs in folder, so that relative paths are taken from there.
inline CliStreams InFolder(const TempDir& folder) {
    return InChild([path = folder.Path()] {
        if (::chdir(path.c_str()) != 0)
            ::_exit(123);
    });
}

inline CliRun RunCli(const TempDir& dir, const std::vector<std::string>& args,
                     const CliStreams& streams = {}) {
    // The collected streams live beside the folder, so that they never show among its files.
    const std::string out = dir.Path().string() + ".stdout", err = dir.Path().string() + ".stderr";
    const pid_t child = ::fork();
    if (child == 0) {
        const auto redirect = [](const std::string& path, int flags, int target) {
            const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
            if (fd < 0 || ::dup2(fd, target) < 0)
                ::_exit(126);
        };
        redirect(streams.stdinPath, O_RDONLY, STDIN_FILENO);
        redirect(streams.stdoutPath.empty() ? out : streams.stdoutPath, O_WRONLY | O_CREAT | O_TRUNC,
                 STDOUT_FILENO);
        redirect(err, O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
        // Opened before the change, which may drop to a user that cannot reach the build tree.
        const int program = ::open(TABULIX_CONVERT_EXE, O_PATH | O_CLOEXEC);
        if (program < 0)
            ::_exit(127);
        if (streams.inChild)
            streams.inChild();
        std::vector<char*> argv{const_cast<char*>(TABULIX_CONVERT_EXE)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::fexecve(program, argv.data(), environ);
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

// The names in a folder, to see that nothing was left beside the files a test made.
inline std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The job's text for input at width, written under the file name outputName (which gives the
// identifier).
inline std::string JobText(const TempDir& dir, const std::string& input, int width,
                           const std::string& outputName) {
    const std::filesystem::path folder = dir.Path() / ".job";
    std::filesystem::create_directories(folder);
    Convert(input, (folder / outputName).string(), width);
    std::string text = ReadFile((folder / outputName).string());
    std::filesystem::remove_all(folder);
    return text;
}

}  // namespace tabulix::test
