// A real drag and drop between two X clients on a virtual X screen: a second program drags a file onto the
// running window, the window's save prompt comes up with the proposed name, Enter accepts it, and the
// array source appears. Skipped where there is no X server to start.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/convert/TempDir.h"

extern char** environ;

namespace tabulix::test {
namespace {

using namespace std::chrono_literals;

// A child process, ended (and reaped) with the object.
class Process {
  public:
    explicit Process(std::vector<std::string> argv, int stdoutFd = -1) {
        std::vector<char*> args;
        for (auto& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdoutFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    bool Started() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
};

bool Shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Waits until condition holds, up to a bound; returns whether it held.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds bound = 10s) {
    for (auto waited = 0ms; waited < bound; waited += 50ms) {
        if (condition())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

// The X window id of the visible window with this exact name, or "".
std::string FindWindow(const std::string& name) {
    std::string id;
    FILE* out = ::popen(
        ("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null | head -n 1").c_str(), "r");
    if (!out)
        return id;
    char line[64] = {};
    if (std::fgets(line, sizeof line, out))
        id = std::string(line, std::strcspn(line, "\n"));
    ::pclose(out);
    return id;
}

TEST(RealDrop, FileDraggedFromAnotherProgramIsConverted) {
    if (!Shell("command -v Xvfb >/dev/null && command -v xdotool >/dev/null"))
        GTEST_SKIP() << "needs Xvfb and xdotool";

    int displayPipe[2];
    ASSERT_EQ(::pipe(displayPipe), 0);
    Process server({"Xvfb", "-displayfd", std::to_string(displayPipe[1]), "-screen", "0", "800x600x24",
                    "-nolisten", "tcp"});
    ::close(displayPipe[1]);
    ASSERT_TRUE(server.Started());
    char number[16] = {};
    ASSERT_GT(::read(displayPipe[0], number, sizeof number - 1), 0) << "Xvfb did not start";
    ::close(displayPipe[0]);
    const std::string display = ":" + std::string(number, std::strcspn(number, "\n"));
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Qt's texts in English, so that the save prompt is found by its title "Save As".
    ::setenv("LC_ALL", "C", 1);
    ::unsetenv("LANGUAGE");

    TempDir dir;
    WriteFile(dir / "logo.bmp", "abc");

    Process window({TABULIX_PROGRAM});
    ASSERT_TRUE(WaitFor([] { return !FindWindow("TABULIX").empty(); })) << "the window did not open";
    const int sourceOut =
        ::open((dir / "source.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(sourceOut, 0);
    Process source({TABULIX_DRAG_SOURCE, dir / "logo.bmp"}, sourceOut);
    ::close(sourceOut);
    ASSERT_TRUE(WaitFor([] { return !FindWindow("drag-source").empty(); })) << "the drag source did not open";

    // The window is centred on the 800 x 600 screen; the source sits at the top-left corner. On a loaded
    // machine a drag can start too late for the pointer's moves, so it is tried again a few times.
    std::string prompt;
    for (int attempt = 0; attempt < 3 && prompt.empty(); ++attempt) {
        ASSERT_TRUE(
            Shell("xdotool mousemove 60 60 sleep 0.3 mousedown 1 sleep 0.3"
                  " mousemove 100 100 sleep 0.1 mousemove 250 200 sleep 0.1 mousemove 380 280 sleep 0.1"
                  " mousemove 400 300 sleep 0.3 mouseup 1"));
        WaitFor([&] { return !(prompt = FindWindow("Save As")).empty(); }, 5s);
    }
    ASSERT_FALSE(prompt.empty()) << "no save prompt after the drop";
    // The drop is over while the prompt is up: a window that converted inside the drop's delivery would
    // keep the dragging program waiting until the prompt closed.
    EXPECT_TRUE(WaitFor([&] { return ReadFile(dir / "source.out") == "drag ended: 1\n"; }, 3s));
    ASSERT_TRUE(Shell("xdotool windowfocus --sync " + prompt + " sleep 0.3 key Return"));

    ASSERT_TRUE(WaitFor([&] {
        std::error_code error;
        const auto size = std::filesystem::file_size(dir / "logo.C", error);
        return !error && size > 0;
    })) << "no output at the proposed name";
    EXPECT_EQ(ReadFile(dir / "logo.C"), "unsigned int\tlogo[]={\r\n0x00636261};\r\n");
}

}  // namespace
}  // namespace tabulix::test
