// A real drag and drop between two X clients on a virtual X screen: a second program drags a file onto the
// running window, the window's save prompt comes up with the proposed name, Enter accepts it, and the
// array source appears. Skipped where there is no X server to start.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/TestFiles.h"
#include "tests/ui/XSession.h"

namespace tabulix::test {
namespace {

TEST(RealDrop, FileDraggedFromAnotherProgramIsConverted) {
    if (!Shell("command -v Xvfb >/dev/null && command -v xdotool >/dev/null"))
        GTEST_SKIP() << "needs Xvfb and xdotool";

    VirtualScreen screen("800x600x24");
    ASSERT_TRUE(screen.Started()) << "Xvfb did not start";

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
