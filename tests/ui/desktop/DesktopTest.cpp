// The real program on a desktop: a virtual X screen of 1024 x 768 at 96 dpi with a window manager that
// draws frames (openbox), driven by real key and pointer events. Geometry is read from the X server: the
// frame window the window manager put around each window, and the frame extents it reports. Skipped where
// the X server, the window manager or the X tools are missing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/convert/TempDir.h"
#include "tests/ui/XSession.h"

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

Rect Geometry(const std::string& window) {
    const std::string info = Output("xwininfo -id " + window);
    return {Field(info, "Absolute upper-left X:"), Field(info, "Absolute upper-left Y:"),
            Field(info, "Width:"), Field(info, "Height:")};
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

// What the X server says of a client window.
struct Seen {
    Rect client, frame;
    int left = -1, right = -1, top = -1, bottom = -1;  // _NET_FRAME_EXTENTS
};

Seen Look(const std::string& client) {
    Seen seen;
    seen.client = Geometry(client);
    seen.frame = Geometry(Frame(client));
    const std::string extents = Output("xprop -id " + client + " _NET_FRAME_EXTENTS");
    std::sscanf(extents.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &seen.left, &seen.right,
                &seen.top, &seen.bottom);
    return seen;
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

// Whether the window is a dialog that belongs to the main window (its window type, and transient for it).
bool IsDialogOf(const std::string& window, const std::string& main) {
    char mainId[32];
    std::snprintf(mainId, sizeof mainId, "# 0x%lx", std::strtoul(main.c_str(), nullptr, 10));
    return Output("xprop -id " + window + " WM_TRANSIENT_FOR").find(mainId) != std::string::npos &&
           Output("xprop -id " + window + " _NET_WM_WINDOW_TYPE").find("= _NET_WM_WINDOW_TYPE_DIALOG") !=
               std::string::npos;
}

class Desktop : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Shell("{ command -v Xvfb && command -v openbox && command -v xdotool && command -v xwininfo && "
                   "command -v xprop; } >/dev/null"))
            GTEST_SKIP() << "needs Xvfb, openbox, xdotool, xwininfo and xprop";
        screen_.emplace(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
                        std::vector<std::string>{"-dpi", "96"});
        ASSERT_TRUE(screen_->Started()) << "Xvfb did not start";
        // Nothing of the user's: the window manager's and the program's settings would live here.
        ::setenv("HOME", home_.Path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        windowManager_.emplace(std::vector<std::string>{"openbox"}, quiet);
        ::close(quiet);
        ASSERT_TRUE(WaitFor([] {
            return Output("xprop -root _NET_SUPPORTING_WM_CHECK").find("# 0x") != std::string::npos;
        })) << "the window manager did not start";
        program_.emplace(std::vector<std::string>{TABULIX_PROGRAM});
        ASSERT_TRUE(WaitFor([this] { return !(main_ = FindWindow("TABULIX")).empty(); }))
            << "the window did not open";
        ASSERT_TRUE(WaitFor([this] { return Look(main_).top > 0; })) << "the window got no frame";
        ASSERT_TRUE(WaitFor([this] { return ActiveWindow() == main_; })) << "the window is not active";
    }

    // Real key presses to the window that has the focus.
    static void Keys(const std::string& keys) { ASSERT_TRUE(Shell("xdotool " + keys)); }

    TempDir home_;
    std::optional<VirtualScreen> screen_;
    std::optional<Process> windowManager_;
    std::optional<Process> program_;
    std::string main_;
};

TEST_F(Desktop, StartsWithItsOuterSizeCentredByIt) {
    const Seen seen = Look(main_);
    EXPECT_EQ(seen.frame, (Rect{408, 327, 208, 113}));
    // The frame is the window manager's, as it reports it: the client area is what is left inside.
    EXPECT_EQ(seen.client, (Rect{408 + seen.left, 327 + seen.top, 208 - seen.left - seen.right,
                                 113 - seen.top - seen.bottom}));
}

TEST_F(Desktop, AFirstDragByTheTitleBarSticks) {
    const Rect start = Look(main_).frame;
    const int grabX = start.x + 100, grabY = start.y + Look(main_).top / 2;
    std::ostringstream drag;
    drag << "mousemove " << grabX << " " << grabY << " sleep 0.2 mousedown 1 sleep 0.2";
    for (int step = 1; step <= 4; ++step)
        drag << " mousemove " << grabX + 25 * step << " " << grabY + 15 * step << " sleep 0.1";
    drag << " sleep 0.2 mouseup 1";
    Keys(drag.str());

    const Rect moved{start.x + 100, start.y + 60, 208, 113};
    EXPECT_TRUE(WaitFor([&] { return Look(main_).frame == moved; }, 3s)) << Look(main_).frame;
    // Nothing puts it back once the frame has settled.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(Look(main_).frame, moved);
}

TEST_F(Desktop, PromptsAndBoxesArePlacedByTheirOuterSize) {
    // FILE, LOAD by keys: the open prompt, its top at one third of the free height.
    Keys("key alt sleep 0.3 key Down sleep 0.3 key Return");
    std::string prompt;
    ASSERT_TRUE(WaitFor([&] { return !(prompt = FindWindow("Open")).empty(); })) << "no open prompt";
    ASSERT_TRUE(WaitFor([&] { return Look(prompt).top > 0; }));
    Seen seen = Look(prompt);
    EXPECT_EQ(seen.frame.x, (kScreenWidth - seen.frame.width) / 2) << seen.frame;
    EXPECT_EQ(seen.frame.y, (kScreenHeight - seen.frame.height) / 3) << seen.frame;
    EXPECT_EQ(seen.client.y, seen.frame.y + seen.top);
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == prompt; }));
    Keys("key Escape");
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == main_; })) << "the window is not active again";

    // Version: the box centred.
    Keys("key alt sleep 0.3 key Right sleep 0.3 key Return");
    std::string box;
    ASSERT_TRUE(WaitFor([&] { return !(box = OtherWindow("TABULIX", main_)).empty(); })) << "no version box";
    ASSERT_TRUE(WaitFor([&] { return Look(box).top > 0; }));
    seen = Look(box);
    EXPECT_EQ(seen.frame.x, (kScreenWidth - seen.frame.width) / 2) << seen.frame;
    EXPECT_EQ(seen.frame.y, (kScreenHeight - seen.frame.height) / 2) << seen.frame;
    EXPECT_TRUE(IsDialogOf(box, main_));
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == box; }));
    Keys("key Return");
    EXPECT_TRUE(WaitFor([&] { return FindWindows("TABULIX").size() == 1 && ActiveWindow() == main_; }));
}

// LOAD with F10, a missing file typed into the open prompt, the save prompt accepted as proposed, the error
// box: afterwards the window is active with the focus where it was at start, on the close button, so Enter
// closes it and ends the program.
TEST_F(Desktop, AfterChainedPromptsTheWindowIsActiveWithItsFocusWhereItWas) {
    TempDir dir;
    Keys("key F10 sleep 0.3 key Down sleep 0.3 key Return");
    std::string prompt;
    ASSERT_TRUE(WaitFor([&] { return !(prompt = FindWindow("Open")).empty(); })) << "no open prompt";
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == prompt; }));
    Keys("sleep 0.3 type --delay 20 '" + (dir / "missing.bin") + "'");
    Keys("sleep 0.2 key Return");
    ASSERT_TRUE(WaitFor([&] { return !(prompt = FindWindow("Save As")).empty(); })) << "no save prompt";
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == prompt; }));
    Keys("sleep 0.3 key Return");
    std::string box;
    ASSERT_TRUE(WaitFor([&] { return !(box = OtherWindow("TABULIX", main_)).empty(); })) << "no error box";
    EXPECT_TRUE(IsDialogOf(box, main_));
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == box; }));
    Keys("sleep 0.3 key Return");

    ASSERT_TRUE(WaitFor([&] { return FindWindows("TABULIX").size() == 1 && ActiveWindow() == main_; }))
        << "the window is not active again";
    Keys("sleep 0.3 key Return");
    EXPECT_TRUE(WaitFor([&] { return program_->ExitStatus() == 0; }, 5s)) << "Enter did not close the window";
}

}  // namespace
}  // namespace tabulix::test
