// The real program as assistive technology sees it over AT-SPI, on a virtual X screen under openbox with a
// session bus of its own (the accessibility bus is started from it on demand): the tree that a screen
// reader reads (tests/ui/desktop/atspi-tree.py prints it), and the width field driven by real key presses.
// Skipped where the X server, the window manager, the bus or Python's AT-SPI bindings are missing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "tests/ui/XSession.h"

namespace tabulix::test {
namespace {

// The objects of the program's tree whose line has this role, as atspi-tree.py prints them.
std::vector<std::string> ObjectsOfRole(const std::string& tree, const std::string& role) {
    std::vector<std::string> objects;
    std::istringstream lines(tree);
    for (std::string line; std::getline(lines, line);)
        if (line.find("role=" + role + " ") != std::string::npos)
            objects.push_back(line.substr(line.find_first_not_of(' ')));
    return objects;
}

class Accessibility : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Shell("for tool in Xvfb openbox xdotool dbus-daemon; do command -v $tool || exit 1; done "
                   ">/dev/null"))
            GTEST_SKIP() << "needs Xvfb, openbox, xdotool and dbus-daemon";
        if (!Shell("/usr/bin/python3 -c \"import gi; gi.require_version('Atspi', '2.0')\" 2>/dev/null"))
            GTEST_SKIP() << "needs python3-gi and gir1.2-atspi-2.0";
        screen_.emplace("1024x768x24", std::vector<std::string>{"-dpi", "96"});
        ASSERT_TRUE(screen_->Started()) << "Xvfb did not start";
        ::setenv("HOME", home_.Path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", home_.Path().c_str(), 1);
        ::unsetenv("NO_AT_BRIDGE");

        // A session bus of this test's own; the accessibility bus and its registry start from it when asked.
        int address[2];
        ASSERT_EQ(::pipe(address), 0);
        bus_.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                     address[1]);
        ::close(address[1]);
        std::string line;
        char c;
        while (::read(address[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(address[0]);
        ASSERT_FALSE(line.empty()) << "the session bus did not start";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", line.c_str(), 1);

        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        windowManager_.emplace(std::vector<std::string>{"openbox"}, quiet, quiet);
        ::close(quiet);
        ASSERT_TRUE(WaitFor([] {
            return Output("xprop -root _NET_SUPPORTING_WM_CHECK").find("# 0x") != std::string::npos;
        })) << "the window manager did not start";
        // Qt's switch for its AT-SPI bridge, as a screen reader's asking for it on the bus does.
        ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
        program_.emplace(std::vector<std::string>{TABULIX_PROGRAM});
        ::unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        std::string main;
        ASSERT_TRUE(WaitFor([&] { return !(main = FindWindow("TABULIX")).empty(); }))
            << "the window did not open";
        ASSERT_TRUE(WaitFor([&] {
            std::string focus = Output("xdotool getwindowfocus -f");
            return focus.substr(0, focus.find('\n')) == main;
        })) << "the window is not active";
    }

    // The program's tree, once its spin button is there.
    static std::string Tree() {
        return Output(std::string("/usr/bin/python3 ") + TABULIX_ATSPI_TREE + " tabulix 'spin button' 30");
    }

    TempDir home_;
    std::optional<VirtualScreen> screen_;
    std::optional<Process> bus_;
    std::optional<Process> windowManager_;
    std::optional<Process> program_;
};

// The width field is a spin button named by its label, with its value and bounds, related to the label;
// its arrow buttons are no objects of their own; the other controls keep their names.
TEST_F(Accessibility, TheWidthFieldIsASpinButtonNamedByItsLabel) {
    const std::string tree = Tree();
    const auto spin = ObjectsOfRole(tree, "spin button");
    ASSERT_EQ(spin.size(), 1u) << tree;
    EXPECT_EQ(spin[0], "role=spin button name=桁数 value=4 min=1 max=4 text=4 labelled-by=label:桁数")
        << tree;
    EXPECT_EQ(ObjectsOfRole(tree, "label"),
              std::vector<std::string>{"role=label name=桁数 label-for=spin button:桁数"})
        << tree;
    EXPECT_EQ(ObjectsOfRole(tree, "push button"), std::vector<std::string>{"role=push button name=閉じる(C)"})
        << tree;
    // The client area is the only filler: no unnamed objects beside the controls.
    EXPECT_EQ(ObjectsOfRole(tree, "filler").size(), 1u) << tree;
    EXPECT_EQ(ObjectsOfRole(tree, "menu item").size(), 4u) << tree;
}

// Real key presses into the field: Tab enters it with its text selected; Alt+F and Alt+V type nothing (a
// typed "f" would have replaced the selection); a digit does, and the value follows.
TEST_F(Accessibility, KeysWithAltTypeNothingIntoTheField) {
    ASSERT_FALSE(ObjectsOfRole(Tree(), "spin button").empty());
    ASSERT_TRUE(Shell("xdotool key Tab key alt+f key alt+v key 2"));
    std::string spin;
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto objects = ObjectsOfRole(Tree(), "spin button");
            spin = objects.empty() ? std::string() : objects[0];
            return spin.find("text=2 ") != std::string::npos;
        },
        10s))
        << spin;
    EXPECT_NE(spin.find("value=2 "), std::string::npos) << spin;
}

}  // namespace
}  // namespace tabulix::test
