// The error box's text (components/ErrorBox.h), neutral: built and run for Linux and, under wine, for
// Windows.
#include <gtest/gtest.h>

#include "components/ErrorBox.h"

namespace tabulix::test {
namespace {

TEST(ErrorBoxText, AddsAFullStopOnlyAfterCharactersAboveIt) {
    struct Case {
        const char* message;
        const char* text;
    };
    const Case cases[] = {
        {"I/O ｴﾗｰ (32)", "I/O ｴﾗｰ (32)"},                   // ")" is below "."
        {"ﾌｧｲﾙが見つかりません", "ﾌｧｲﾙが見つかりません."},  // any Japanese character is above
        {"", ""},
        {"done.", "done."},
        {"a-", "a-"},   // 0x2D
        {"a/", "a/."},  // 0x2F
        {"a!", "a!"},
        {"disk 0", "disk 0."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.text) << "message \"" << c.message << "\"";
}

}  // namespace
}  // namespace tabulix::test
