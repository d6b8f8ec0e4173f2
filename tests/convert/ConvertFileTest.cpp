// The job's order of steps: prompt first, then read, then create; the width is taken after the prompt.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "convert/Errors.h"

namespace tabulix::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Listing(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ConvertFile, CancelledPromptTouchesNothing) {
    TempDir dir;
    WriteFile(dir / "photo.jpeg", "abc");
    int widthAsked = 0;
    std::vector<std::string> presets;
    const auto cancel = [&](const std::string& preset) -> std::optional<std::string> {
        presets.push_back(preset);
        return std::nullopt;
    };
    const auto width = [&] { return ++widthAsked, 1; };

    ConvertFile(dir / "photo.jpeg", cancel, width);
    // A missing input is not even opened: cancelling comes first and raises nothing.
    EXPECT_NO_THROW(ConvertFile(dir / "missing.bin", cancel, width));

    EXPECT_EQ(presets, (std::vector<std::string>{dir / "photo.C", dir / "missing.C"}));
    EXPECT_EQ(widthAsked, 0);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"photo.jpeg"});
    EXPECT_EQ(ReadFile(dir / "photo.jpeg"), "abc");
}

TEST(ConvertFile, MissingInputIsReportedAfterThePrompt) {
    TempDir dir;
    bool prompted = false;
    EXPECT_THROW(ConvertFile(
                     dir / "missing.bin",
                     [&](const std::string& preset) {
                         prompted = true;
                         return std::optional(preset);
                     },
                     [] { return 1; }),
                 EInOutError);
    EXPECT_TRUE(prompted);
    EXPECT_TRUE(Listing(dir).empty());
}

TEST(ConvertFile, OutputMayReplaceTheInput) {
    TempDir dir;
    WriteFile(dir / "abc", "abc");
    Convert(dir / "abc", dir / "abc", 1);
    EXPECT_EQ(ReadFile(dir / "abc"), "unsigned char\tabc[]={\r\n0x61,0x62,0x63};\r\n");
}

TEST(ConvertFile, ReadOnlyInputAndExistingOutput) {
    TempDir dir;
    WriteFile(dir / "in.bin", "\x01");
    fs::permissions(dir / "in.bin", fs::perms::owner_read);
    WriteFile(dir / "out.C", std::string(1000, 'x'));  // emptied, not overwritten in place
    Convert(dir / "in.bin", dir / "out.C", 4);
    EXPECT_EQ(ReadFile(dir / "out.C"), "unsigned int\tout[]={\r\n0x00000001};\r\n");
}

TEST(ConvertFile, LongPathsAreNotCut) {
    TempDir dir;
    // Past 259 bytes the output name must stay whole: a cut name would be another file.
    fs::path folder = dir.Path();
    for (int i = 0; i < 4; ++i)
        folder /= std::string(100, static_cast<char>('a' + i));
    fs::create_directories(folder);
    const std::string input = (folder / "input.bin").string();
    const std::string output = (folder / "output.C").string();
    ASSERT_GT(output.size(), 400u);
    WriteFile(input, "a");
    Convert(input, output, 1);
    EXPECT_EQ(ReadFile(output), "unsigned char\toutput[]={\r\n0x61};\r\n");
}

}  // namespace
}  // namespace tabulix::test
