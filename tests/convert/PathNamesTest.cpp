// The proposed output name and the identifier, on POSIX paths (which Windows reads alike but for the
// backslash).

#include <gtest/gtest.h>

#include <string>

#include "convert/format/PathNames.h"

namespace tabulix {
namespace {

// Both suites below share this shape. The reason comes last and defaults to null, so a case that
// holds on every system can leave it out.
struct NameCase {
    const char* name;
    std::string path;
    std::string expected;
    const char* posixOnly = nullptr;  // why the case is POSIX's by nature, where it is
};

// On Windows the POSIX cases are skipped with their reason (Windows' own: WindowsPathNames).
#ifdef _WIN32
#define SKIP_WHERE_NOT_THE_SYSTEMS(c) \
    if ((c).posixOnly)                \
    GTEST_SKIP() << (c).posixOnly
#else
#define SKIP_WHERE_NOT_THE_SYSTEMS(c) static_cast<void>(c)
#endif

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// NameCase. It makes a failing parameter print as its short name.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}
// The result becomes part of the test's name, so names must be unique within a suite and hold only
// letters, digits and underscores.
std::string CaseName(const testing::TestParamInfo<NameCase>& info) {
    return info.param.name;
}

class DefaultName : public testing::TestWithParam<NameCase> {};

// Only a dot after the last slash counts, and dots that lead the name start no extension:
// "a.b/..x" keeps everything and becomes "a.b/..x.C", while ".hidden.txt" loses just ".txt".
TEST_P(DefaultName, ReplacesTheExtensionOfTheFileNameOnly) {
    // Must stand in the test body itself, ahead of the expectation: GTEST_SKIP returns from the
    // function it is written in.
    SKIP_WHERE_NOT_THE_SYSTEMS(GetParam());
    EXPECT_EQ(DefaultOutputName(GetParam().path), GetParam().expected);
}

// Longer than the 255 bytes that common file systems allow for one name, so a result cut to such a
// limit would fail.
const std::string LongName(300, 'n');
constexpr const char* BackslashIsWindowsSeparator = "a backslash separates folders on Windows";

// In the backslash case the whole string is one file name on POSIX. Its last dot is the one in
// "a.b", so ".b\logo" goes as the extension and "C:\a.C" is left.
INSTANTIATE_TEST_SUITE_P(
    , DefaultName,
    testing::Values(NameCase{"Extension", "/data/image.bmp", "/data/image.C"},
                    NameCase{"SeveralDots", "/data/archive.tar.gz", "/data/archive.tar.C"},
                    NameCase{"DotsInFolderNames", "proj/v1.2/logo", "proj/v1.2/logo.C"},
                    NameCase{"DotInFolderAndName", "/my.files/read.me", "/my.files/read.C"},
                    NameCase{"NoDot", "/data/readme", "/data/readme.C"},
                    NameCase{"OnlyDotLeads", "/home/u/.bashrc", "/home/u/.bashrc.C"},
                    NameCase{"LeadingDotAndExtension", "dir/.hidden.txt", "dir/.hidden.C"},
                    NameCase{"LeadingDots", "a.b/..x", "a.b/..x.C"}, NameCase{"DotDot", "a.b/..", "a.b/...C"},
                    NameCase{"TrailingDot", "a.", "a.C"}, NameCase{"TrailingSlash", "a.b/", "a.b/.C"},
                    NameCase{"Relative", "notes.txt", "notes.C"},
                    NameCase{"Utf8Name", "/データ/写真.jpeg", "/データ/写真.C"},
                    NameCase{"BackslashIsNoSeparator", "C:\\a.b\\logo", "C:\\a.C",
                             BackslashIsWindowsSeparator},
                    NameCase{"LongPathNotCut", "/d/" + LongName + ".bin", "/d/" + LongName + ".C"}),
    CaseName);

class Identifier : public testing::TestWithParam<NameCase> {};

// Cuts at the first dot, unlike the output name above, which cuts at the last: "pic.data.c" gives
// "pic". A leading dot therefore leaves an empty identifier.
TEST_P(Identifier, IsFileNameUpToFirstDot) {
    SKIP_WHERE_NOT_THE_SYSTEMS(GetParam());
    EXPECT_EQ(IdentifierFor(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(, Identifier,
                         testing::Values(NameCase{"SeveralDots", "/out/pic.data.c", "pic"},
                                         NameCase{"NoExtension", "/out/table", "table"},
                                         NameCase{"DotInFolderIgnored", "/my.files/readme", "readme"},
                                         NameCase{"LeadingDotGivesEmpty", "/out/.hidden", ""},
                                         NameCase{"NoFolder", "logo.C", "logo"},
                                         NameCase{"Utf8Name", "/出力/写真.C", "写真"},
                                         NameCase{"BackslashIsNoSeparator", "C:\\work\\logo.C",
                                                  "C:\\work\\logo", BackslashIsWindowsSeparator},
                                         NameCase{"TrailingSlashGivesEmpty", "/out/", ""}),
                         CaseName);

}  // namespace
}  // namespace tabulix
