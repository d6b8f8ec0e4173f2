// The wide texts every Windows call takes, from and to the core's UTF-8.

#include <gtest/gtest.h>

#include <string>

#include "convert/Errors.h"
#include "convert/files/windows/WideText.h"

namespace tabulix::test {
namespace {

TEST(WideText, RoundTripsEveryPlaneAndRefusesWhatIsNoUtf8) {
    // "データ", a character beyond the first plane (U+1D11E), a NUL inside.
    const std::string utf8 =
        std::string("\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF \xF0\x9D\x84\x9E", 14) + '\0' + "x";
    const std::wstring wide = WideFromUtf8(utf8);
    EXPECT_EQ(wide, (std::wstring{L'\u30C7', L'\u30FC', L'\u30BF', L' ', wchar_t(0xD834), wchar_t(0xDD1E),
                                  L'\0', L'x'}));
    EXPECT_EQ(Utf8FromWide(wide), utf8);
    EXPECT_EQ(Utf8FromWide(std::wstring{wchar_t(0xD834)}), "\xEF\xBF\xBD");
    for (const std::string bad : {"\xFF", "a\xC3", "\xED\xA0\x80", "\xC0\xAF"}) {
        try {
            WideFromUtf8(bad);
            ADD_FAILURE() << "took bytes that are no UTF-8";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Code(), CodeInvalidFileName);
        }
    }
}

}  // namespace
}  // namespace tabulix::test
