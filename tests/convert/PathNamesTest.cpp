// The proposed output name and the identifier, on Linux paths.

#include <gtest/gtest.h>

#include <string>

#include "convert/PathNames.h"

namespace tabulix {
namespace {

struct NameCase {
    const char* name;
    std::string path;
    std::string expected;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}
std::string CaseName(const testing::TestParamInfo<NameCase>& info) {
    return info.param.name;
}

class DefaultName : public testing::TestWithParam<NameCase> {};

TEST_P(DefaultName, CutsAtLastDotOfWholePath) {
    EXPECT_EQ(DefaultOutputName(GetParam().path), GetParam().expected);
}

const std::string LongName(300, 'n');

INSTANTIATE_TEST_SUITE_P(
    , DefaultName,
    testing::Values(NameCase{"Extension", "/data/image.bmp", "/data/image.C"},
                    NameCase{"SeveralDots", "/data/archive.tar.gz", "/data/archive.tar.C"},
                    NameCase{"DotInFolderName", "/my.files/readme", "/my.C"},
                    NameCase{"NoDot", "/data/readme", "/data/readme.C"},
                    NameCase{"LeadingDot", "/home/u/.profile", "/home/u/.C"},
                    NameCase{"Relative", "notes.txt", "notes.C"},
                    NameCase{"Utf8Name", "/データ/写真.jpeg", "/データ/写真.C"},
                    NameCase{"LongPathNotCut", "/d/" + LongName + ".bin", "/d/" + LongName + ".C"}),
    CaseName);

class Identifier : public testing::TestWithParam<NameCase> {};

TEST_P(Identifier, IsFileNameUpToFirstDot) {
    EXPECT_EQ(IdentifierFor(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    , Identifier,
    testing::Values(NameCase{"SeveralDots", "/out/pic.data.c", "pic"},
                    NameCase{"NoExtension", "/out/table", "table"},
                    NameCase{"DotInFolderIgnored", "/my.files/readme", "readme"},
                    NameCase{"LeadingDotGivesEmpty", "/out/.hidden", ""},
                    NameCase{"NoFolder", "logo.C", "logo"}, NameCase{"Utf8Name", "/出力/写真.C", "写真"},
                    NameCase{"BackslashIsNoSeparator", "C:\\work\\logo.C", "C:\\work\\logo"},
                    NameCase{"TrailingSlashGivesEmpty", "/out/", ""}),
    CaseName);

}  // namespace
}  // namespace tabulix
