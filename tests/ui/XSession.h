#pragma once
// Help for tests that run the real program on a virtual X screen of their own: child processes, an X
// server on a free display, waiting, and reading windows from the X server with the X command-line tools.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tabulix::test {

using namespace std::chrono_literals;

// A child process, ended (and reaped) with the object.
class Process {
  public:
    // Standard output goes to stdoutFd, standard error to stderrFd, where given; otherwise standard error
    // is dropped.
    explicit Process(std::vector<std::string> argv, int stdoutFd = -1, int stderrFd = -1) {
        std::vector<char*> args;
        for (auto& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdoutFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        if (stderrFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // A group of its own, so that what it starts (a session bus, say) ends with it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), environ) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    // Ends the process and its group: asked first, then killed after a while (some window managers
    // linger in their shutdown).
    ~Process() {
        if (pid_ <= 0)
            return;
        ::kill(-pid_, SIGTERM);
        for (int waited = 0; !ExitStatus() && waited < 40; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::kill(-pid_, SIGKILL);
        if (!exitStatus_)
            ::waitpid(pid_, nullptr, 0);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    bool Started() const { return pid_ > 0; }

    // The exit status once the process has ended by itself, reaping it; nothing while it runs.
    std::optional<int> ExitStatus() {
        if (!exitStatus_ && pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return exitStatus_;
    }

  private:
    pid_t pid_ = -1;
    std::optional<int> exitStatus_;
};

inline bool Shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// What a shell command writes to standard output.
inline std::string Output(const std::string& command) {
    std::string text;
    FILE* out = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!out)
        return text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        text.append(buffer, n);
    ::pclose(out);
    return text;
}

// Waits until condition holds, up to a bound that only a stuck program reaches (a loaded machine may take
// seconds); returns whether it held.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds bound = 30s) {
    for (auto waited = 0ms; waited < bound; waited += 50ms) {
        if (condition())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

// The X window ids of the visible windows with this exact name, in the order the X server lists them.
inline std::vector<std::string> FindWindows(const std::string& name) {
    std::istringstream lines(Output("xdotool search --onlyvisible --name '^" + name + "$'"));
    std::vector<std::string> ids;
    for (std::string id; std::getline(lines, id);)
        if (!id.empty())
            ids.push_back(id);
    return ids;
}

// The X window id of the visible window with this exact name, or "".
inline std::string FindWindow(const std::string& name) {
    const auto ids = FindWindows(name);
    return ids.empty() ? std::string() : ids.front();
}

// An X server of its own on a free display (Xvfb picks it), with DISPLAY set for this process and its
// children and Qt told to use it.
class VirtualScreen {
  public:
    explicit VirtualScreen(const std::string& screen, std::vector<std::string> options = {}) {
        int displayPipe[2];
        if (::pipe(displayPipe) != 0)
            return;
        std::vector<std::string> argv = {
            "Xvfb", "-displayfd", std::to_string(displayPipe[1]), "-screen", "0", screen, "-nolisten", "tcp",
            // Without it the server resets whenever its last client leaves, and turns away a client that
            // connects meanwhile (a window manager starting while a test's probe disconnects).
            "-noreset"};
        argv.insert(argv.end(), options.begin(), options.end());
        server_.emplace(argv);
        ::close(displayPipe[1]);
        char number[16] = {};
        if (server_->Started() && ::read(displayPipe[0], number, sizeof number - 1) > 0) {
            display_ = ":" + std::string(number, std::strcspn(number, "\n"));
            ::setenv("DISPLAY", display_.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            // Qt's own texts in English, so that windows such as "Save As" are found by their titles.
            ::setenv("LC_ALL", "C", 1);
            ::unsetenv("LANGUAGE");
        }
        ::close(displayPipe[0]);
    }
    bool Started() const { return !display_.empty(); }

  private:
    std::optional<Process> server_;
    std::string display_;
};

}  // namespace tabulix::test
