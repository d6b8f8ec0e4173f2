// The real program on a desktop: a virtual X screen of 1024 x 768 at 96 dpi under each window manager
// Debian packages that draws frames in its own way (some tell the frame in advance, fluxbox only once the
// window is in it, twm never), and with none; driven by real key and pointer events. Geometry is read
// from the X server: the frame extents the window manager reports, else the frame window it put around
// each window. A case is skipped where the X server, the window manager or the X tools are missing.
// Headless weston, where it installs, shows the program on Wayland.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/TestFiles.h"
#include "tests/ui/XSession.h"
#include "tests/ui/desktop/XClients.h"

namespace tabulix::test {
namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

// The value after "label" in xwininfo's text, or -1.
int Field(const std::string& info, const std::string& label) {
    const auto at = info.find(label);
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + label.size());
}

// A window's place and size on the screen, its X border included (xwininfo's upper left is the border's).
Rect Geometry(const std::string& window) {
    const std::string info = Output("xwininfo -id " + window);
    const int border = Field(info, "Border width:");
    return {Field(info, "Absolute upper-left X:"), Field(info, "Absolute upper-left Y:"),
            Field(info, "Width:") + 2 * border, Field(info, "Height:") + 2 * border};
}

// The hexadecimal id after "label" in xwininfo's text.
std::string IdAfter(const std::string& info, const std::string& label) {
    const auto at = info.find(label);
    if (at == std::string::npos)
        return {};
    std::istringstream rest(info.substr(at + label.size()));
    std::string id;
    rest >> id;
    return id;
}

// The outermost window around a client window below the root: the window manager's frame.
std::string Frame(const std::string& client) {
    std::string window = client;
    for (int depth = 0; depth < 8; ++depth) {
        const std::string info = Output("xwininfo -children -id " + window);
        const std::string parent = IdAfter(info, "Parent window id:");
        if (parent.empty() || parent == IdAfter(info, "Root window id:"))
            return window;
        window = parent;
    }
    return window;
}

// What the X server says of a client window: its own rectangle and the one the user sees around it.
struct Seen {
    Rect client, outer;
    int top = 0;  // the frame above the client area
};

Seen Look(const std::string& client) {
    Seen seen;
    seen.client = Geometry(client);
    int left = -1, right = -1, top = -1, bottom = -1;
    const std::string extents = Output("xprop -id " + client + " _NET_FRAME_EXTENTS");
    // A window manager's frame window may hold invisible borders and shadows (metacity's does): where it
    // reports the frame, that is what the user sees.
    if (std::sscanf(extents.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &left, &right, &top,
                    &bottom) == 4)
        seen.outer = {seen.client.x - left, seen.client.y - top, seen.client.width + left + right,
                      seen.client.height + top + bottom};
    else
        seen.outer = Geometry(Frame(client));
    seen.top = seen.client.y - seen.outer.y;
    return seen;
}

// The decimal id of the window that has the X input focus, or "".
std::string FocusWindow() {
    std::string id = Output("xdotool getwindowfocus -f");
    id.erase(id.find_last_not_of("\n ") + 1);
    return id;
}

// The decimal id of the window the window manager holds active, or "".
std::string ActiveWindow() {
    const std::string text = Output("xprop -root _NET_ACTIVE_WINDOW");
    const auto at = text.find("# ");
    return at == std::string::npos ? std::string()
                                   : std::to_string(std::strtoul(text.c_str() + at + 2, nullptr, 16));
}

// A visible window of this name other than the main window, or "".
std::string OtherWindow(const std::string& name, const std::string& main) {
    for (const std::string& id : FindWindows(name))
        if (id != main)
            return id;
    return {};
}

// Whether one of the program's drop-down menus is open.
bool DropDownOpen() {
    std::istringstream lines(Output("xdotool search --onlyvisible --classname tabulix"));
    for (std::string id; std::getline(lines, id);)
        if (Output("xprop -id " + id + " _NET_WM_WINDOW_TYPE").find("_DROPDOWN_MENU") != std::string::npos)
            return true;
    return false;
}

// Whether the window is a dialog that belongs to the main window (its window type, and transient for it).
bool IsDialogOf(const std::string& window, const std::string& main) {
    char mainId[32];
    std::snprintf(mainId, sizeof mainId, "# 0x%lx", std::strtoul(main.c_str(), nullptr, 10));
    return Output("xprop -id " + window + " WM_TRANSIENT_FOR").find(mainId) != std::string::npos &&
           Output("xprop -id " + window + " _NET_WM_WINDOW_TYPE").find("= _NET_WM_WINDOW_TYPE_DIALOG") !=
               std::string::npos;
}

struct WindowManager {
    const char* name;
    std::vector<std::string> command;  // none for a bare X server
    bool ewmh;                         // it announces itself and the active window on the root
    bool focusFollowsPointer = false;  // the window under the pointer has the keyboard
};

std::ostream& operator<<(std::ostream& out, const WindowManager& wm) {
    return out << wm.name;
}

const WindowManager kWindowManagers[] = {
    {"openbox", {"openbox"}, true},
    // xfwm4 reads its settings over D-Bus and does not start without a session bus.
    {"xfwm4", {"dbus-run-session", "--", "xfwm4", "--compositor=off"}, true},
    {"fluxbox", {"fluxbox"}, true},
    {"icewm", {"icewm"}, true},
    {"metacity", {"metacity"}, true},
    {"twm", {"twm"}, false, true},
    {"none", {}, false},
};

class Desktop : public ::testing::TestWithParam<WindowManager> {
  protected:
    void SetUp() override {
        const WindowManager& wm = GetParam();
        const std::string tools = "Xvfb xdotool xwininfo xprop " +
                                  (wm.command.empty() ? "" : wm.command.front()) +
                                  (wm.command.size() > 2 ? " " + wm.command[2] : "");
        if (!Shell("for tool in " + tools + "; do command -v $tool || exit 1; done >/dev/null"))
            GTEST_SKIP() << "needs " << tools;
        screen_.emplace(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
                        std::vector<std::string>{"-dpi", "96"});
        ASSERT_TRUE(screen_->Started()) << "Xvfb did not start";
        XClients x;
        ASSERT_TRUE(x.Connected()) << "no connection to the X server";
        // Nothing of the user's: the window manager's and the program's settings would live here. It starts
        // with what each window manager is told so that it opens nothing of its own (no wallpaper setter,
        // no first-run box): only fluxbox needs telling; openbox, xfwm4, icewm, metacity and twm, started
        // by themselves and not by their sessions, start nothing else.
        std::filesystem::copy(TABULIX_WM_HOME, home_.Path(), std::filesystem::copy_options::recursive);
        ::setenv("HOME", home_.Path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        ::setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus for window managers built on GTK
        if (!wm.command.empty()) {
            const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            windowManager_.emplace(wm.command, quiet, quiet);
            ::close(quiet);
            ASSERT_TRUE(WaitFor([&] {
                return x.WindowManagerRuns() &&
                       (!wm.ewmh ||
                        Output("xprop -root _NET_SUPPORTING_WM_CHECK").find("# 0x") != std::string::npos);
            })) << "the window manager did not start";
            ASSERT_TRUE(x.ManagesANewWindow()) << "the window manager does not manage new windows";
        }
        // The program starts on a screen where nothing else holds the focus or could take it.
        std::string other;
        ASSERT_TRUE(WaitFor([&] { return (other = x.OtherProgramsWindow()).empty(); }))
            << "another program's window is up: " << other;
        program_.emplace(std::vector<std::string>{TABULIX_PROGRAM});
        ASSERT_TRUE(WaitFor([this] { return !(main_ = FindWindow("TABULIX")).empty(); }))
            << "the window did not open";
        ASSERT_TRUE(BecomesActive(main_)) << "the window is not active";
    }

    bool Framed() const { return !GetParam().command.empty(); }

    // The window has the keyboard, and the window manager says it is the active one where it tells.
    bool IsActive(const std::string& window) const {
        return FocusWindow() == window && (!GetParam().ewmh || ActiveWindow() == window);
    }

    // Waits for the window to be active. Where the keyboard follows the pointer (twm), the pointer goes onto
    // the window first, as its user's would.
    // Where it does not, it tells which window holds the focus.
    ::testing::AssertionResult BecomesActive(const std::string& window) const {
        if (GetParam().focusFollowsPointer) {
            const Rect at = Geometry(window);
            Keys("mousemove 0 0 sleep 0.1 mousemove " + std::to_string(at.x + at.width / 2) + " " +
                 std::to_string(at.y + at.height / 2));
        }
        if (WaitFor([&] { return IsActive(window); }))
            return ::testing::AssertionSuccess();
        const std::string focus = FocusWindow();
        return ::testing::AssertionFailure()
               << "the focus is on "
               << (focus.empty() ? "no window" : Output("xdotool getwindowname " + focus));
    }

    // Real key presses to the window that has the focus.
    static void Keys(const std::string& keys) { ASSERT_TRUE(Shell("xdotool " + keys)); }

    // The outer rectangle of a prompt or box once it is framed and placed: its frame comes as it is mapped.
    Seen Settled(const std::string& window, const Rect& expected) const {
        WaitFor([&] { return Look(window).outer == expected; });
        return Look(window);
    }

    // Return on the window's focused control, the close button, ends the program.
    void ReturnCloses() {
        Keys("key Return");
        EXPECT_TRUE(WaitFor([&] { return program_->ExitStatus() == 0; }))
            << "Return did not close the window";
    }

    TempDir home_;
    std::optional<VirtualScreen> screen_;
    std::optional<Process> windowManager_;
    std::optional<Process> program_;
    std::string main_;
};

TEST_P(Desktop, StartsWithItsOuterSizeCentredByIt) {
    const Rect expected{408, 327, 208, 113};
    WaitFor([&] { return Look(main_).outer == expected; });
    const Seen seen = Look(main_);
    EXPECT_EQ(seen.outer, expected);
    if (Framed())
        EXPECT_GT(seen.top, 0) << "no frame above the window";
    else
        EXPECT_EQ(seen.client, expected);
}

TEST_P(Desktop, AFirstDragByTheTitleBarSticks) {
    if (!Framed())
        GTEST_SKIP() << "no window manager: no title bar to drag";
    if (std::string(GetParam().name) == "twm")
        GTEST_SKIP() << "twm holds the X server while it moves a window: the drag's own input waits for it";
    const Rect start{408, 327, 208, 113};
    ASSERT_TRUE(WaitFor([&] { return Look(main_).outer == start; })) << Look(main_).outer;
    const int grabX = start.x + 60, grabY = start.y + Look(main_).top / 2;
    std::ostringstream drag;
    drag << "mousemove " << grabX << " " << grabY << " sleep 0.2 mousedown 1 sleep 0.2";
    for (int step = 1; step <= 4; ++step)
        drag << " mousemove " << grabX + 25 * step << " " << grabY + 15 * step << " sleep 0.1";
    drag << " sleep 0.2 mouseup 1";
    Keys(drag.str());

    // Where the drag left it (a window manager may take the first step as the start of the drag), with
    // its size kept; nothing puts it back once the frame has settled.
    Rect moved;
    ASSERT_TRUE(WaitFor([&] {
        moved = Look(main_).outer;
        std::this_thread::sleep_for(200ms);
        return moved.x >= start.x + 75 && moved.y >= start.y + 45 && moved.width == start.width &&
               moved.height == start.height && moved == Look(main_).outer;
    })) << Look(main_).outer;
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(Look(main_).outer, moved);
}

// Where the keyboard follows the pointer (twm), a drop-down opened by keys does not always keep the
// keyboard while the pointer rests on the window; the cases that open one are not run there.
constexpr const char* kDropDownByKeys =
    "the keyboard follows the pointer: a drop-down opened by keys may lose it";

TEST_P(Desktop, PromptsAndBoxesArePlacedByTheirOuterSize) {
    if (GetParam().focusFollowsPointer)
        GTEST_SKIP() << kDropDownByKeys;
    // FILE, LOAD by keys: the open prompt, its top at one third of the free height.
    Keys("key alt sleep 0.3 key Down sleep 0.3 key Return");
    std::string prompt;
    ASSERT_TRUE(WaitFor([&] { return !(prompt = FindWindow("Open")).empty(); })) << "no open prompt";
    ASSERT_TRUE(BecomesActive(prompt));
    Rect size = Look(prompt).outer;
    Seen seen = Settled(prompt, {(kScreenWidth - size.width) / 2, (kScreenHeight - size.height) / 3,
                                 size.width, size.height});
    EXPECT_EQ(seen.outer.x, (kScreenWidth - seen.outer.width) / 2) << seen.outer;
    EXPECT_EQ(seen.outer.y, (kScreenHeight - seen.outer.height) / 3) << seen.outer;
    Keys("key Escape");
    ASSERT_TRUE(BecomesActive(main_)) << "the window is not active again";

    // Version: the box centred.
    Keys("key alt sleep 0.3 key Right sleep 0.3 key Return");
    std::string box;
    ASSERT_TRUE(WaitFor([&] { return !(box = OtherWindow("TABULIX", main_)).empty(); })) << "no version box";
    ASSERT_TRUE(BecomesActive(box));
    size = Look(box).outer;
    seen = Settled(
        box, {(kScreenWidth - size.width) / 2, (kScreenHeight - size.height) / 2, size.width, size.height});
    EXPECT_EQ(seen.outer.x, (kScreenWidth - seen.outer.width) / 2) << seen.outer;
    EXPECT_EQ(seen.outer.y, (kScreenHeight - seen.outer.height) / 2) << seen.outer;
    EXPECT_TRUE(IsDialogOf(box, main_));
    Keys("key Return");
    EXPECT_TRUE(WaitFor([&] { return FindWindows("TABULIX").size() == 1; }) && BecomesActive(main_));
}

// The Version box opened and closed by keys: the focus is back on the control that had it before the
// menu was entered, the close button, so Return closes the window.
TEST_P(Desktop, AfterTheVersionBoxByKeysTheFocusIsWhereItWas) {
    Keys("key F10 sleep 0.3 key Right sleep 0.3 key Return");
    std::string box;
    ASSERT_TRUE(WaitFor([&] { return !(box = OtherWindow("TABULIX", main_)).empty(); })) << "no version box";
    ASSERT_TRUE(BecomesActive(box));
    Keys("key Return");
    ASSERT_TRUE(WaitFor([&] { return FindWindows("TABULIX").size() == 1; }) && BecomesActive(main_))
        << "the window is not active again";
    ReturnCloses();
}

// LOAD with F10, a missing file typed into the open prompt, the save prompt accepted as proposed, the error
// box: afterwards the window is active with the focus where it was at start, on the close button, so Return
// closes it and ends the program. The drop-down is held open for a while, as on a slow machine: the window
// has lost the keyboard to it for longer than the toolkit waits for it to come back (a menu bar left with
// the window's focus then kept it).
TEST_P(Desktop, AfterChainedPromptsTheWindowIsActiveWithItsFocusWhereItWas) {
    if (GetParam().focusFollowsPointer)
        GTEST_SKIP() << kDropDownByKeys;
    TempDir dir;
    Keys("key F10 sleep 0.3 key Down");
    ASSERT_TRUE(WaitFor(DropDownOpen)) << "no drop-down";
    std::this_thread::sleep_for(1s);
    Keys("key Return");
    std::string prompt;
    ASSERT_TRUE(WaitFor([&] { return !(prompt = FindWindow("Open")).empty(); })) << "no open prompt";
    ASSERT_TRUE(BecomesActive(prompt));
    Keys("sleep 0.3 type --delay 20 '" + (dir / "missing.bin") + "'");
    Keys("sleep 0.2 key Return");
    ASSERT_TRUE(WaitFor([&] { return !(prompt = FindWindow("Save As")).empty(); })) << "no save prompt";
    ASSERT_TRUE(BecomesActive(prompt));
    Keys("sleep 0.3 key Return");
    std::string box;
    ASSERT_TRUE(WaitFor([&] { return !(box = OtherWindow("TABULIX", main_)).empty(); })) << "no error box";
    EXPECT_TRUE(IsDialogOf(box, main_));
    ASSERT_TRUE(BecomesActive(box));
    Keys("sleep 0.3 key Return");

    ASSERT_TRUE(WaitFor([&] { return FindWindows("TABULIX").size() == 1; }) && BecomesActive(main_))
        << "the window is not active again";
    ReturnCloses();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, Desktop, ::testing::ValuesIn(kWindowManagers),
                         [](const auto& info) { return std::string(info.param.name); });

// What a Wayland client asked of the compositor, from its protocol log (WAYLAND_DEBUG=client).
struct Requests {
    bool titled = false;
    int geometries = 0, width = 0, height = 0;  // the last set_window_geometry
};

Requests ReadRequests(const std::string& log) {
    std::ifstream in(log);
    Requests seen;
    static const std::regex geometry(R"(xdg_surface@\d+\.set_window_geometry\(-?\d+, -?\d+, (\d+), (\d+)\))");
    std::smatch match;
    for (std::string line; std::getline(in, line);) {
        seen.titled |= line.find(".set_title(\"TABULIX\")") != std::string::npos;
        if (std::regex_search(line, match, geometry)) {
            ++seen.geometries;
            seen.width = std::stoi(match[1]);
            seen.height = std::stoi(match[2]);
        }
    }
    return seen;
}

// A headless Wayland compositor with a socket in a private runtime folder.
class Wayland : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Shell("command -v weston >/dev/null"))
            GTEST_SKIP() << "needs weston";
        ::setenv("HOME", home_.Path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
        ::chmod(runtime_.Path().c_str(), 0700);
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        compositor_.emplace(std::vector<std::string>{"weston", "--backend=headless-backend.so",
                                                     "--socket=tabulix-test", "--idle-time=0"},
                            quiet, quiet);
        ::close(quiet);
        struct stat socket;
        if (!WaitFor([&] { return ::stat((runtime_ / "tabulix-test").c_str(), &socket) == 0; }))
            GTEST_SKIP() << "weston does not start here";
        ::setenv("WAYLAND_DISPLAY", "tabulix-test", 1);
        ::setenv("XDG_SESSION_TYPE", "wayland", 1);
        ::unsetenv("QT_QPA_PLATFORM");
        ::unsetenv("DISPLAY");
    }

    TempDir home_, runtime_;
    std::optional<Process> compositor_;
};

// Natively on Wayland the client draws its frame: the decorated window is the outer size.
TEST_F(Wayland, ShowsAtItsDecoratedSize) {
    ::setenv("WAYLAND_DEBUG", "client", 1);
    const std::string log = home_ / "requests.log";
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    Process program({TABULIX_PROGRAM}, -1, out);
    ::close(out);
    ::unsetenv("WAYLAND_DEBUG");
    ASSERT_TRUE(WaitFor([&] {
        const Requests seen = ReadRequests(log);
        return seen.titled && seen.geometries > 0;
    })) << "the window did not show";
    // Given a moment for any correction to come after the first size.
    WaitFor([&] { return ReadRequests(log).width == 208; }, 3s);
    const Requests seen = ReadRequests(log);
    EXPECT_EQ(seen.width, 208);
    EXPECT_EQ(seen.height, 113);
    EXPECT_FALSE(program.ExitStatus().has_value()) << "the program ended";
}

// Where an X server is offered as well, the program runs on it, where the placement rules hold.
TEST_F(Wayland, WithAnXServerAsWellItRunsOnX) {
    VirtualScreen screen("1024x768x24");
    ASSERT_TRUE(screen.Started()) << "Xvfb did not start";
    ::unsetenv("QT_QPA_PLATFORM");  // set by the screen for the tests' own Qt
    Process program({TABULIX_PROGRAM});
    EXPECT_TRUE(WaitFor([] { return !FindWindow("TABULIX").empty(); })) << "no window on the X server";
}

// Without XDG_RUNTIME_DIR (as under su, or in a bare X session), as root or not, a run prints nothing.
TEST(Quiet, WithoutARuntimeFolderTheProgramPrintsNothing) {
    VirtualScreen screen("1024x768x24");
    ASSERT_TRUE(screen.Started()) << "Xvfb did not start";
    TempDir home;
    ::setenv("HOME", home.Path().c_str(), 1);
    ::setenv("TMPDIR", home.Path().c_str(), 1);  // where Qt makes the runtime folder it falls back to
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string log = home / "stderr.log";
    const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(err, 0);
    {
        Process program({TABULIX_PROGRAM}, err, err);
        EXPECT_TRUE(WaitFor([] { return !FindWindow("TABULIX").empty(); })) << "no window";
    }
    ::close(err);
    EXPECT_EQ(ReadFile(log), "");
}

}  // namespace
}  // namespace tabulix::test
