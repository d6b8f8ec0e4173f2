// The identifier's bytes in an ANSI code page, as the window's conversion writes them.

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "WindowsChild.h"
#include "convert/ConvertFile.h"
#include "convert/files/windows/AnsiNames.h"
#include "convert/files/windows/WideText.h"

namespace tabulix {
namespace {

// 表 is 0x95 0x5C in Shift-JIS: its second byte is "\" and must not end a folder part. A character the
// code page lacks is one "?", never a look-alike (the best fit for a full-width "＼" is "\").
TEST(WindowsAnsiNames, TheIdentifierIsWrittenInTheCodePagesBytes) {
    struct AnsiCase {
        unsigned codePage;
        std::string path;
        std::string expected;
    };
    for (const AnsiCase& c : {
             AnsiCase{932, "C:\\out\\\xE8\xA1\xA8.C", "\x95\x5C"},
             AnsiCase{932, "C:\\\xE8\xA1\xA8\\\xE8\xA1\xA8\xE7\xA4\xBA.x.C", "\x95\x5C\x8E\xA6"},
             AnsiCase{932, "C:\\out\\caf\xC3\xA9.C", "caf?"},
             AnsiCase{1252, "C:\\out\\caf\xC3\xA9.C", "caf\xE9"},
             AnsiCase{1252, "C:\\out\\\xE8\xA1\xA8.C", "?"},
             AnsiCase{1252, "C:\\out\\.C", ""},
             AnsiCase{1252,
                      "C:\\out\\a\xEF\xBC\xBC"
                      "b.C",
                      "a?b"},
             AnsiCase{932,
                      "C:\\out\\\xE8\xA1\xA8\xF0\x9F\x98\x80"
                      "x.C",
                      "\x95\x5C?x"},
             // The UTF-8 code page, which Windows lets users choose, takes no best-fit flag and lacks
             // nothing.
             AnsiCase{65001, "C:\\out\\caf\xC3\xA9\xF0\x9F\x98\x80.C", "caf\xC3\xA9\xF0\x9F\x98\x80"},
         }) {
        SCOPED_TRACE(c.path + " in code page " + std::to_string(c.codePage));
        EXPECT_EQ(AnsiIdentifierFor(c.path, c.codePage), c.expected);
    }
}

// Run under LANG=ja_JP.UTF-8, where wine's ANSI code page is 932 (see CMakeLists.txt).
TEST(WindowsAnsiNames, TheSystemsCodePageIsTheDefault) {
    const char* expected = std::getenv("TABULIX_EXPECTED_ACP");
    if (expected == nullptr)
        GTEST_SKIP() << "run with a code page named in TABULIX_EXPECTED_ACP";
    if (::GetACP() != static_cast<UINT>(std::atoi(expected)))
        GTEST_SKIP() << "the ANSI code page is " << ::GetACP() << ", not " << expected
                     << " (under wine: is the locale ja_JP.UTF-8 missing?)";
    EXPECT_EQ(AnsiIdentifierFor("C:\\out\\\xE8\xA1\xA8.C"), "\x95\x5C");
}

// The window's conversion writes the name in the system's ANSI code page; run in the tests' session (1252)
// and once more under 932.
TEST(WindowsAnsiNames, TheWindowsConversionWritesTheNameInTheSystemsCodePage) {
    struct JobCase {
        std::wstring name;
        std::string in1252;
        std::string in932;
    };
    const UINT page = ::GetACP();
    if (page != 1252 && page != 932)
        GTEST_SKIP() << "no bytes are expected here for code page " << page;
    test::TempDir dir;
    test::WriteFile(dir / L"in.bin", "\x01");
    for (const JobCase& c : {
             JobCase{L"\u8868.C", "?", "\x95\x5C"},
             JobCase{L"caf\u00E9.C", "caf\xE9", "caf?"},
         }) {
        const std::string output = Utf8FromWide((dir / c.name).wstring());
        ConvertFile(
            Utf8FromWide((dir / L"in.bin").wstring()),
            [&](const std::string&) { return std::optional(output); }, [] { return 1; });
        EXPECT_EQ(test::ReadFile(dir / c.name),
                  "unsigned char\t" + (page == 932 ? c.in932 : c.in1252) + "[]={\r\n0x01};\r\n");
    }
}

}  // namespace
}  // namespace tabulix
