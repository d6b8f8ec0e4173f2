// The proposed output name and the identifier on Windows paths, and the identifier's bytes in an ANSI
// code page.

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <string>

#include "convert/AnsiNames.h"
#include "convert/PathNames.h"

namespace tabulix {
namespace {

// Table-driven checks of three functions that work on path text: DefaultOutputName, which proposes
// an output name, IdentifierFor, and AnsiIdentifierFor, which gives the identifier in a code
// page's bytes. Paths go in as UTF-8 literals and no file is opened, so the folders and shares
// named need not exist. The last test depends on the machine's ANSI code page and skips itself
// where that does not fit.
struct NameCase {
    const char* name;
    std::string path;
    std::string expected;
};

// The last dot of the name part counts, so archive.tar.gz gives archive.tar.C. A dot that starts
// the name begins no extension: .profile becomes .profile.C.
TEST(WindowsPathNames, TheDefaultNameIsCutInTheFileNamePartOnly) {
    // Each row spells out its type, since range-for cannot deduce one from nested bare braces.
    for (const NameCase& c : {
             NameCase{"extension", "C:\\data\\image.bmp", "C:\\data\\image.C"},
             NameCase{"several dots", "C:\\data\\archive.tar.gz", "C:\\data\\archive.tar.C"},
             NameCase{"dot in a folder only", "C:\\my.files\\readme", "C:\\my.files\\readme.C"},
             NameCase{"forward slashes", "C:/my.files/readme", "C:/my.files/readme.C"},
             NameCase{"mixed", "sub.d\\in", "sub.d\\in.C"},
             NameCase{"drive-relative", "D:x.y", "D:x.C"},
             NameCase{"drive-relative, no dot", "D:readme", "D:readme.C"},
             NameCase{"network share", "\\\\server\\share.d\\file", "\\\\server\\share.d\\file.C"},
             NameCase{"leading dot", "C:\\u\\.profile", "C:\\u\\.profile.C"},
             NameCase{"Japanese", "C:\\\xE5\x87\xBA\xE5\x8A\x9B\\\xE8\xA1\xA8.bin", "C:\\\xE5\x87\xBA\xE5\x8A\x9B\\\xE8\xA1\xA8.C"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DefaultOutputName(c.path), c.expected);
    }
}

// Here the first dot ends the result, so pic.data.c gives pic. A path ending in a separator has an
// empty identifier.
TEST(WindowsPathNames, TheIdentifierIsTheFileNameUpToItsFirstDot) {
    for (const NameCase& c : {
             NameCase{"several dots", "C:\\out\\pic.data.c", "pic"},
             NameCase{"dot in a folder", "C:\\my.files\\readme", "readme"},
             NameCase{"forward slash", "C:/work/logo.C", "logo"},
             NameCase{"drive-relative", "C:table", "table"},
             NameCase{"no folder", "logo.C", "logo"},
             NameCase{"trailing separator", "C:\\out\\", ""},
             NameCase{"Japanese", "C:\\out\\\xE8\xA1\xA8.C", "\xE8\xA1\xA8"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IdentifierFor(c.path), c.expected);
    }
}

// 表 is 0x95 0x5C in Shift-JIS: its second byte is "\" and must not end a folder part.
TEST(WindowsAnsiNames, TheIdentifierIsWrittenInTheCodePagesBytes) {
    struct AnsiCase {
        unsigned codePage;
        std::string path;
        std::string expected;
    };
    // Searching the converted bytes for a backslash would cut the first row after 0x5C and leave
    // nothing. A character the code page lacks becomes one question mark, however many UTF-8 bytes
    // it had.
    for (const AnsiCase& c : {
             AnsiCase{932, "C:\\out\\\xE8\xA1\xA8.C", "\x95\x5C"},
             AnsiCase{932, "C:\\\xE8\xA1\xA8\\\xE8\xA1\xA8\xE7\xA4\xBA.x.C", "\x95\x5C\x8E\xA6"},
             AnsiCase{932, "C:\\out\\caf\xC3\xA9.C", "caf?"},
             AnsiCase{1252, "C:\\out\\caf\xC3\xA9.C", "caf\xE9"},
             AnsiCase{1252, "C:\\out\\\xE8\xA1\xA8.C", "?"},
             AnsiCase{1252, "C:\\out\\.C", ""},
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
    // These bytes are code page 932's, so the variable has to name 932 for this to hold.
    EXPECT_EQ(AnsiIdentifierFor("C:\\out\\\xE8\xA1\xA8.C"), "\x95\x5C");
}

}  // namespace
}  // namespace tabulix
