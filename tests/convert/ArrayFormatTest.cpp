// The generated text, byte for byte, through the whole job on real files.

#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"

namespace tabulix::test {
namespace {

// Writes a small input into a temporary folder, converts it at a given width and compares the
// whole output file with the expected text, tabs and CRLF line ends included. One FormatCase
// describes one such run. The parameterised test takes its cases from the list at the end, where
// each case's name also becomes the test's name.
struct FormatCase {
    const char* name;
    // A literal assigned here ends at its first zero byte, so inputs that contain 0x00 are built
    // with Sequence().
    std::string input;
    int width;  // the width field's reading
    std::string outputName;
    std::string expected;
    const char* linuxOnly = nullptr;  // why the case is Linux's alone, where it is
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in FormatCase's namespace;
// without it a failure would show the parameter as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class ArrayFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(ArrayFormat, WritesExactText) {
    const FormatCase& c = GetParam();
#ifdef _WIN32
    // The skip comes before any file is written. Elsewhere the reason is ignored and the case
    // runs.
    if (c.linuxOnly)
        GTEST_SKIP() << c.linuxOnly;
#endif
    TempDir dir;
    WriteFile(dir / "input.bin", c.input);
    Convert(dir / "input.bin", dir / c.outputName, c.width);
    EXPECT_EQ(ReadFile(dir / c.outputName), c.expected);
}

// A row holds eight elements at every width, so at width 4 it takes 32 input bytes. The first byte
// is the lowest: 00 01 02 03 becomes 0x03020100.
const std::string FullRowWidth4 =
    "0x03020100,0x07060504,0x0B0A0908,0x0F0E0D0C,0x13121110,0x17161514,0x1B1A1918,0x1F1E1D1C";

// A short last element is filled with zeros at its high end: five bytes at width 2 end in 0x0005.
// Widths 0 and -7 count as 1, 3 and 9 as 4. The array's name is the output name up to its first
// dot, so ".hidden" leaves it empty. The first argument is empty to give the suite no prefix, and
// the case names must be unique and made of letters, digits or underscores, since GoogleTest
// builds test names from them.
INSTANTIATE_TEST_SUITE_P(
    , ArrayFormat,
    testing::Values(
        FormatCase{"AbcWidth1", "abc", 1, "abc.C", "unsigned char\tabc[]={\r\n0x61,0x62,0x63};\r\n"},
        FormatCase{"AbcWidth2", "abc", 2, "abc.C", "unsigned short\tabc[]={\r\n0x6261,0x0063};\r\n"},
        FormatCase{"AbcWidth4", "abc", 4, "abc.C", "unsigned int\tabc[]={\r\n0x00636261};\r\n"},
        FormatCase{"OneByteWidth4", "\x07", 4, "one.C", "unsigned int\tone[]={\r\n0x00000007};\r\n"},
        FormatCase{"FullRowWidth1", Sequence(8), 1, "r.C",
                   "unsigned char\tr[]={\r\n0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07};\r\n"},
        FormatCase{"FullRowPlusOneWidth1", Sequence(9), 1, "r.C",
                   "unsigned char\tr[]={\r\n0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,\r\n0x08};\r\n"},
        FormatCase{"FullRowWidth2", Sequence(16), 2, "r.C",
                   "unsigned short\tr[]={\r\n0x0100,0x0302,0x0504,0x0706,0x0908,0x0B0A,0x0D0C,0x0F0E};\r\n"},
        FormatCase{"FullRowPlusOneWidth2", Sequence(17), 2, "r.C",
                   "unsigned short\tr[]={\r\n0x0100,0x0302,0x0504,0x0706,0x0908,0x0B0A,0x0D0C,0x0F0E,\r\n"
                   "0x0010};\r\n"},
        FormatCase{"FullRowWidth4", Sequence(32), 4, "r.C",
                   "unsigned int\tr[]={\r\n" + FullRowWidth4 + "};\r\n"},
        FormatCase{"FullRowPlusOneWidth4", Sequence(33), 4, "r.C",
                   "unsigned int\tr[]={\r\n" + FullRowWidth4 + ",\r\n0x00000020};\r\n"},
        FormatCase{"TwentyBytesGiveRowsOf8And8And4", Sequence(20), 1, "t.C",
                   "unsigned char\tt[]={\r\n0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,\r\n"
                   "0x08,0x09,0x0A,0x0B,0x0C,0x0D,0x0E,0x0F,\r\n0x10,0x11,0x12,0x13};\r\n"},
        FormatCase{"OddSizeWidth2", "\x01\x02\x03\x04\x05", 2, "o.C",
                   "unsigned short\to[]={\r\n0x0201,0x0403,0x0005};\r\n"},
        FormatCase{"SixBytesWidth4", "\x01\x02\x03\x04\x05\x06", 4, "s.C",
                   "unsigned int\ts[]={\r\n0x04030201,0x00000605};\r\n"},
        FormatCase{"UpperCaseDigits", "\xAB\xCD\xEF", 1, "u.C",
                   "unsigned char\tu[]={\r\n0xAB,0xCD,0xEF};\r\n"},
        FormatCase{"AllBitsSetWidth4", "\xFF\xFF\xFF\xFF", 4, "f.C",
                   "unsigned int\tf[]={\r\n0xFFFFFFFF};\r\n"},
        FormatCase{"EmptyInput", "", 2, "e.C", "unsigned short\te[]={\r\n};\r\n"},
        FormatCase{"LeadingDotGivesEmptyIdentifier", "a", 1, ".hidden", "unsigned char\t[]={\r\n0x61};\r\n"},
        FormatCase{"IdentifierBeforeFirstDot", "a", 1, "pic.data.c", "unsigned char\tpic[]={\r\n0x61};\r\n"},
        FormatCase{"NoExtensionUsedAsTyped", "a", 1, "table", "unsigned char\ttable[]={\r\n0x61};\r\n"},
        FormatCase{"Utf8IdentifierUnchanged", "a", 1, "写真 1.bin", "unsigned char\t写真 1[]={\r\n0x61};\r\n",
                   "the window on Windows writes the name in the ANSI code page "
                   "(tests/convert/windows: WindowsAnsiNames)"},
        FormatCase{"WidthZeroBecomes1", "abc", 0, "w.C", "unsigned char\tw[]={\r\n0x61,0x62,0x63};\r\n"},
        FormatCase{"NegativeWidthBecomes1", "abc", -7, "w.C", "unsigned char\tw[]={\r\n0x61,0x62,0x63};\r\n"},
        FormatCase{"Width3Becomes4", "abc", 3, "w.C", "unsigned int\tw[]={\r\n0x00636261};\r\n"},
        FormatCase{"Width9Becomes4", "abc", 9, "w.C", "unsigned int\tw[]={\r\n0x00636261};\r\n"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabulix::test
