// tabulix-convert's command line: options, usage errors, standard streams, messages, and the same bytes
// as the window's job by default.

#include <gtest/gtest.h>

#ifdef _WIN32
#include "convert/files/windows/ErrorCodes.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RunCli.h"
#include "convert/Version.h"

namespace tabulix::test {
namespace {

namespace fs = std::filesystem;

// "{d}" in an argument stands for the test's folder.
std::vector<std::string> Expand(const std::vector<std::string>& args, const TempDir& dir) {
    // The result holds one string for each argument, in the same order, so a caller may index it
    // as it would the arguments.
    std::vector<std::string> expanded;
    // Each argument is taken as a copy, because the test tables are const and their "{d}" must
    // stay for the next test, which has another folder.
    for (std::string a : args) {
        // The search starts again at the front after each replacement, so an argument may hold
        // "{d}" more than once; the folder's own path must not contain "{d}", or the loop would
        // not end. 3 is the length of "{d}". Only text is replaced and no path is tidied: with the
        // folder /tmp/t, "{d}//./in.bin" becomes "/tmp/t//./in.bin", which is how the same-file
        // cases keep their odd spellings.
        for (std::size_t at; (at = a.find("{d}")) != std::string::npos;)
            a.replace(at, 3, dir.Path().string());
        expanded.push_back(a);
    }
    return expanded;
}

// The same for a single text, such as an expected message. It hands a list of one to the overload
// above, which gives back one string for each it gets, so element 0 is there even for an empty
// text.
std::string Expand(const std::string& text, const TempDir& dir) {
    // The vector's type is spelled out to pick the other overload: a bare {text} would fit this
    // one again, and it would call itself.
    return Expand(std::vector<std::string>{text}, dir)[0];
}

// One refused command line. Both args and why may hold "{d}". The name becomes the end of the
// test's name in GoogleTest, so it must be unique within its table and made of letters, digits and
// underscores only.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string why;  // the first line's text after "tabulix-convert: "
};

// GoogleTest finds this by argument-dependent lookup when it lists or reports a parameter, so it
// must stay in the namespace of UsageCase. Without it the struct's raw bytes would be printed,
// pointers included, and the listing could change from run to run.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class UsageError : public testing::TestWithParam<UsageCase> {};

// Runs one refused command line and compares all that can be seen from outside: the status, both
// lines of standard error, an empty standard output and the folder's names. For Width3, standard
// error must be "tabulix-convert: --width: width must be 1, 2 or 4, not "3"", then the line with
// the hint, and nothing more.
TEST_P(UsageError, Exits2WithAHintAndWritesNothing) {
    const UsageCase& c = GetParam();
    TempDir dir;
    WriteFile(dir / "in.bin", "abc");
    // Standard input is in.bin for each case, so those with "-" have something to read.
    // StandardInputIsOutput depends on it: there OUTPUT is {d}/in.bin, the very file that standard
    // input is open on.
    const CliRun run = RunCli(dir, Expand(c.args, dir), FromStdin(dir / "in.bin"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tabulix-convert: " + Expand(c.why, dir) +
                           "\nTry 'tabulix-convert --help' for more information.\n");
    EXPECT_EQ(run.out, "");
    // The whole set of names is compared, so a half-made output or a leftover temporary file fails
    // the test as well as a finished output would.
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"in.bin"});
}

// The table also pins how arguments are split. In "-n x {d}/in.bin - -- -" the first "-" is OUTPUT
// and the one after "--" is a third operand, so it is the extra one. In "--name= x" the value is
// the empty text after "=", and x is left as an operand. The instance's prefix is empty here, so
// another instance of UsageError in this file needs a prefix of its own, as ArrayOptions has.
INSTANTIATE_TEST_SUITE_P(
    , UsageError,
    testing::Values(
        UsageCase{"NoInput", {}, "INPUT is required"},
        UsageCase{"TooManyOperands", {"{d}/in.bin", "{d}/a.C", "{d}/b.C", "c"}, "extra operand '{d}/b.C'"},
        UsageCase{
            "ExtraOperandAfterDoubleDash", {"-n", "x", "{d}/in.bin", "-", "--", "-"}, "extra operand '-'"},
        UsageCase{"UnknownOption", {"--bogus", "{d}/in.bin"}, "unrecognized option '--bogus'"},
        // An unknown option is told first, whatever else is wrong.
        UsageCase{"UnknownOptionWithoutInput", {"--bogus"}, "unrecognized option '--bogus'"},
        UsageCase{"UnknownShortOptionWithoutInput", {"-x"}, "invalid option -- 'x'"},
        UsageCase{"UnknownOptionAfterExtraOperands",
                  {"{d}/in.bin", "{d}/a.C", "{d}/b.C", "--bogus"},
                  "unrecognized option '--bogus'"},
        UsageCase{"UnknownOptionBeforeAWrongValue", {"--bogus", "-w", "3"}, "unrecognized option '--bogus'"},
        UsageCase{"UnknownOptionBeforeAMissingValue", {"--bogus", "-w"}, "unrecognized option '--bogus'"},
        UsageCase{
            "MissingValueBeforeAnUnknownOption", {"-x", "{d}/in.bin", "--name"}, "invalid option -- 'x'"},
        UsageCase{"UnknownOptionWithValue", {"{d}/in.bin", "--bogus=1"}, "unrecognized option '--bogus=1'"},
        UsageCase{
            "UnknownOptionWithEmptyValue", {"--bogus=", "{d}/in.bin"}, "unrecognized option '--bogus='"},
        UsageCase{"UnknownShortOption", {"-x", "{d}/in.bin"}, "invalid option -- 'x'"},
        UsageCase{
            "ValueForAFlag", {"--const=no", "{d}/in.bin"}, "option '--const' doesn't allow an argument"},
        UsageCase{"ValueForHelp", {"--help=all"}, "option '--help' doesn't allow an argument"},
        UsageCase{"Width3", {"-w", "3", "{d}/in.bin"}, "--width: width must be 1, 2 or 4, not \"3\""},
        UsageCase{
            "WidthWithSign", {"--width=+4", "{d}/in.bin"}, "--width: width must be 1, 2 or 4, not \"+4\""},
        UsageCase{"WidthMissing", {"{d}/in.bin", "--width"}, "option '--width' requires an argument"},
        UsageCase{"ShortWidthMissing", {"{d}/in.bin", "-w"}, "option requires an argument -- 'w'"},
        UsageCase{"LineEndsOther",
                  {"--line-ends", "cr", "{d}/in.bin"},
                  "--line-ends: line ends must be crlf or lf, not \"cr\""},
        UsageCase{"NameWithLeadingDigit",
                  {"-n", "9lives", "{d}/in.bin"},
                  "--name: \"9lives\" is not a C identifier"},
        UsageCase{"NameWithSpace", {"--name=a b", "{d}/in.bin"}, "--name: \"a b\" is not a C identifier"},
        UsageCase{"NameEmpty", {"-n", "", "{d}/in.bin"}, "--name: \"\" is not a C identifier"},
        UsageCase{
            "NameEmptyAfterEquals", {"--name=", "x", "{d}/in.bin"}, "--name: \"\" is not a C identifier"},
        UsageCase{"NameNotAscii", {"-n", "写真", "{d}/in.bin"}, "--name: \"写真\" is not a C identifier"},
        UsageCase{"NameIsACKeyword", {"-n", "int", "{d}/in.bin"}, "--name: \"int\" is a keyword of C or C++"},
        UsageCase{
            "NameIsACxxKeyword", {"-n", "class", "{d}/in.bin"}, "--name: \"class\" is a keyword of C or C++"},
        UsageCase{"StandardOutputWithoutName",
                  {"{d}/in.bin", "-"},
                  "--name is needed when the array goes to standard output"},
        UsageCase{
            "StandardInputWithoutName", {"-"}, "--name is needed when the array goes to standard output"},
        UsageCase{"HeaderIsOutput", {"--header", "{d}/in.C", "{d}/in.bin"}, "--header must not name OUTPUT"},
        UsageCase{"HeaderAndOutputBothStandardOutput",
                  {"-n", "x", "--header", "-", "{d}/in.bin", "-"},
                  "--header and OUTPUT cannot both be standard output"},
        UsageCase{"CheckWithOneOperand", {"--check", "{d}/in.bin"}, "--check needs INPUT and SOURCE"},
        UsageCase{"CheckBothFromStandardInput",
                  {"--check", "-", "-"},
                  "INPUT and SOURCE cannot both be standard input"},
        UsageCase{"CheckAndExtract",
                  {"--check", "--extract", "{d}/in.bin", "{d}/s.C"},
                  "--check and --extract cannot go together"},
        UsageCase{"CheckWithWidth",
                  {"--check", "-w1", "{d}/in.bin", "{d}/s.C"},
                  "--width does not go with --check"},
        UsageCase{"ExtractWithConst",
                  {"--extract", "--const", "{d}/s.C", "{d}/o"},
                  "--const does not go with --extract"},
        UsageCase{"SizeWithoutReadingBack",
                  {"--size", "3", "{d}/in.bin"},
                  "--size goes with --check or --extract only"},
        UsageCase{"SizeNotANumber",
                  {"--extract", "--size", "-1", "{d}/s.C", "{d}/o"},
                  "--size: \"-1\" is not a number of bytes"},
        UsageCase{"SizeWithASuffix",
                  {"--check", "--size=1x", "{d}/in.bin", "{d}/s.C"},
                  "--size: \"1x\" is not a number of bytes"},
        // An output that is its input, however spelled, would lose it.
        UsageCase{
            "OutputIsInput", {"{d}/in.bin", "{d}/in.bin"}, "'{d}/in.bin' and '{d}/in.bin' are the same file"},
        UsageCase{"OutputSpelledOtherwiseIsInput",
                  {"{d}/in.bin", "{d}//./in.bin", "-n", "x"},
                  "'{d}/in.bin' and '{d}//./in.bin' are the same file"},
        UsageCase{"StandardInputIsOutput",
                  {"-", "{d}/in.bin"},
                  "standard input and '{d}/in.bin' are the same file"},
        UsageCase{"ExtractOutputIsSource",
                  {"--extract", "{d}/in.bin", "{d}/.//in.bin"},
                  "'{d}/in.bin' and '{d}/.//in.bin' are the same file"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

// The combinations of the array's own options that make no sense.
INSTANTIATE_TEST_SUITE_P(
    ArrayOptions, UsageError,
    testing::Values(
        UsageCase{"StaticWithHeader",
                  {"--static", "--header", "{d}/k.h", "{d}/in.bin"},
                  "--static does not go with --header: the header's extern declaration and a static "
                  "definition clash"},
        UsageCase{"RowsOnlyWithHeader",
                  {"--rows-only", "--header", "{d}/k.h", "{d}/in.bin"},
                  "--rows-only does not go with --header: the rows alone have no declaration"},
        UsageCase{"RowsOnlyWithStatic",
                  {"--rows-only", "--static", "{d}/in.bin"},
                  "--rows-only does not go with --static: the rows alone have no declaration"},
        UsageCase{"RowsOnlyWithAlign",
                  {"--align", "8", "--rows-only", "{d}/in.bin"},
                  "--rows-only does not go with --align: the rows alone have no declaration"},
        UsageCase{"RowsOnlyWithConst",
                  {"--rows-only", "--const", "{d}/in.bin"},
                  "--rows-only does not go with --const: the rows alone have no declaration"},
        UsageCase{"RowsOnlyWithName",
                  {"--rows-only", "-n", "x", "{d}/in.bin"},
                  "--rows-only does not go with --name: the rows alone have no declaration"},
        UsageCase{"CharAtWidth2",
                  {"--char", "-w", "2", "{d}/in.bin"},
                  "--char does not go with --width 2: it is for elements of one byte"},
        UsageCase{"ZeroTerminatedAtWidth4",
                  {"--width=4", "--zero-terminated", "{d}/in.bin"},
                  "--zero-terminated does not go with --width 4: it is for elements of one byte"},
        UsageCase{"AlignNotAPowerOfTwo",
                  {"--align", "24", "{d}/in.bin"},
                  "--align: alignment must be a power of two from 1 to 268435456, not \"24\""},
        UsageCase{"AlignZero",
                  {"--align=0", "{d}/in.bin"},
                  "--align: alignment must be a power of two from 1 to 268435456, not \"0\""},
        UsageCase{"AlignTooLarge",
                  {"--align", "536870912", "{d}/in.bin"},
                  "--align: alignment must be a power of two from 1 to 268435456, not \"536870912\""},
        UsageCase{"AlignBelowTheElement",
                  {"--align", "2", "{d}/in.bin"},
                  "--align 2 is less than the 4 bytes of an element"},
        UsageCase{"CheckWithChar",
                  {"--check", "--char", "{d}/in.bin", "{d}/s.C"},
                  "--char does not go with --check"},
        UsageCase{"ExtractWithRowsOnly",
                  {"--extract", "--rows-only", "{d}/s.C", "{d}/o"},
                  "--rows-only does not go with --extract"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

// The declaration a header-described or const array's source begins with.
std::string Declaration(const std::string& type, const std::string& name) {
    // In C++ a const array at namespace scope has internal linkage unless an earlier declaration
    // says extern, so the source declares the array before it defines it. C does not know extern
    // "C", hence the two branches. The line ends are CRLF; cases with --line-ends lf write the
    // text out themselves. Declaration("unsigned int", "k") gives "unsigned int\tk[];" after
    // extern "C" in the first branch and after a plain extern in the second.
    return "#ifdef __cplusplus\r\nextern \"C\" " + type + "\t" + name + "[];\r\n#else\r\nextern " + type +
           "\t" + name + "[];\r\n#endif\r\n";
}

// One command line that succeeds, with all it must write. "{d}" is expanded in args only: out is
// compared as it stands, and the keys of files are bare names within the test's folder.
struct OutputCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;                           // standard output
    std::map<std::string, std::string> files;  // files written, beside in.bin ("abc")
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class WritesText : public testing::TestWithParam<OutputCase> {};

// Each listed file must match byte for byte, and its name joins the set expected in the folder. A
// case therefore fails both when a listed file is missing and when the run leaves one that the
// table does not list.
TEST_P(WritesText, Exactly) {
    const OutputCase& c = GetParam();
    TempDir dir;
    WriteFile(dir / "in.bin", "abc");
    const CliRun run = RunCli(dir, Expand(c.args, dir), FromStdin(dir / "in.bin"));
    // An ASSERT, because after a failed run there would be no outputs to read; the converter's own
    // message is printed as the reason.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.out);
    // in.bin is part of the expected set, so a run that removed or renamed its input would fail
    // too.
    std::set<std::string> expectedNames{"in.bin"};
    for (const auto& [name, text] : c.files) {
        expectedNames.insert(name);
        EXPECT_EQ(ReadFile(dir / name), text) << name;
    }
    EXPECT_EQ(Names(dir.Path()), expectedNames);
}

// The bytes of "abc" are 0x61, 0x62 and 0x63. An element takes its first byte as the lowest, and a
// short last element is filled up with zeros: at width 4 the single element is 0x00636261, and at
// width 2 the two are 0x6261 and 0x0063. The closing "};" stands on the last row, not on a line of
// its own.
const std::string AbcRow4 = "0x00636261};\r\n";
const std::string AbcRow1 = "0x61,0x62,0x63};\r\n";

// In the headers the _SIZE macro counts the input's bytes while the bound counts elements: 3 bytes
// give K_SIZE 3 with k[1] at width 4, and ABC_SIZE 3 with abc[2] at width 2. The include guard
// keeps the name's case and the macro puts it in capitals. The #error check on the type's range
// comes at widths 2 and 4 only. Where an option is given twice the last one counts, so "-w 2
// --width=1" writes unsigned char.
INSTANTIATE_TEST_SUITE_P(
    , WritesText,
    testing::Values(
        OutputCase{
            "DefaultNameAndWidth", {"{d}/in.bin"}, "", {{"in.C", "unsigned int\tin[]={\r\n" + AbcRow4}}},
        OutputCase{"NameReplacesOutputsName",
                   {"-n", "logo", "{d}/in.bin", "{d}/x.y.C"},
                   "",
                   {{"x.y.C", "unsigned int\tlogo[]={\r\n" + AbcRow4}}},
        OutputCase{"OutputNameUsedAsTheWindowDoes",
                   {"{d}/in.bin", "{d}/pics.data.c"},
                   "",
                   {{"pics.data.c", "unsigned int\tpics[]={\r\n" + AbcRow4}}},
        OutputCase{"OptionsAfterOperandsAndLastWidthCounts",
                   {"{d}/in.bin", "{d}/t.C", "-w", "2", "--width=1"},
                   "",
                   {{"t.C", "unsigned char\tt[]={\r\n" + AbcRow1}}},
        OutputCase{
            "Const",
            {"--const", "-w1", "{d}/in.bin", "{d}/k.C"},
            "",
            {{"k.C", Declaration("const unsigned char", "k") + "const unsigned char\tk[]={\r\n" + AbcRow1}}},
        OutputCase{
            "Header",
            {"--header", "{d}/k.h", "{d}/in.bin", "{d}/k.C"},
            "",
            {{"k.C", Declaration("unsigned int", "k") + "unsigned int\tk[]={\r\n" + AbcRow4},
             {"k.h",
              "#ifndef TABULIX_k_H\r\n#define TABULIX_k_H\r\n#include <limits.h>\r\n"
              "#if UINT_MAX < 0xFFFFFFFF\r\n#error \"the array k needs an unsigned int of 32 bits, which "
              "this target lacks; convert it at width 1 or 2\"\r\n#endif\r\n#define K_SIZE 3\r\n"
              "#ifdef __cplusplus\r\nextern \"C\" {\r\n"
              "#endif\r\nextern unsigned int\tk[1];\r\n#ifdef __cplusplus\r\n}\r\n#endif\r\n"
              "#endif\r\n"}}},
        OutputCase{"ConstHeaderToStandardOutput",
                   {"--const", "-w", "2", "--header", "-", "-n", "abc", "{d}/in.bin", "{d}/abc.c"},
                   "#ifndef TABULIX_abc_H\r\n#define TABULIX_abc_H\r\n#include <limits.h>\r\n#if USHRT_MAX < "
                   "0xFFFF\r\n"
                   "#error \"the array abc needs an unsigned short of 16 bits, which this target lacks; "
                   "convert it at "
                   "width 1\"\r\n#endif\r\n#define ABC_SIZE 3\r\n#ifdef __cplusplus\r\nextern \"C\" {\r\n"
                   "#endif\r\nextern const unsigned short\tabc[2];\r\n#ifdef __cplusplus\r\n}\r\n#endif\r\n"
                   "#endif\r\n",
                   {{"abc.c", Declaration("const unsigned short", "abc") +
                                  "const unsigned short\tabc[]={\r\n0x6261,0x0063};\r\n"}}},
        OutputCase{
            "LfLineEnds",
            {"--line-ends", "lf", "--const", "-w", "1", "--header", "{d}/k.h", "{d}/in.bin", "{d}/k.C"},
            "",
            {{"k.C",
              "#ifdef __cplusplus\nextern \"C\" const unsigned char\tk[];\n#else\n"
              "extern const unsigned char\tk[];\n#endif\nconst unsigned char\tk[]={\n"
              "0x61,0x62,0x63};\n"},
             {"k.h",
              "#ifndef TABULIX_k_H\n#define TABULIX_k_H\n#define K_SIZE 3\n#ifdef __cplusplus\n"
              "extern \"C\" {\n#endif\nextern const unsigned char\tk[3];\n#ifdef __cplusplus\n"
              "}\n#endif\n#endif\n"}}},
        OutputCase{"LastLineEndsCount",
                   {"--line-ends=lf", "--line-ends", "crlf", "{d}/in.bin", "{d}/t.C"},
                   "",
                   {{"t.C", "unsigned int\tt[]={\r\n" + AbcRow4}}},
        OutputCase{
            "StandardInputToFile", {"-", "{d}/s.C"}, "", {{"s.C", "unsigned int\ts[]={\r\n" + AbcRow4}}},
        OutputCase{
            "StandardInputToStandardOutput", {"-n", "s", "-"}, "unsigned int\ts[]={\r\n" + AbcRow4, {}},
        OutputCase{"FileToStandardOutput",
                   {"-n", "s", "-w", "1", "{d}/in.bin", "-"},
                   "unsigned char\ts[]={\r\n" + AbcRow1,
                   {}}),
    [](const testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

// The array's own options, alone and together, on "abc".
INSTANTIATE_TEST_SUITE_P(
    ArrayOptions, WritesText,
    testing::Values(
        OutputCase{"Static",
                   {"--static", "{d}/in.bin", "{d}/k.C"},
                   "",
                   {{"k.C", "static unsigned int\tk[]={\r\n" + AbcRow4}}},
        // static const needs no declaration first: it links from no other file.
        OutputCase{"StaticConst",
                   {"--static", "--const", "-w1", "{d}/in.bin", "{d}/k.C"},
                   "",
                   {{"k.C", "static const unsigned char\tk[]={\r\n" + AbcRow1}}},
        // --char and --zero-terminated imply width 1.
        OutputCase{"Char",
                   {"--char", "{d}/in.bin", "{d}/k.C"},
                   "",
                   {{"k.C", "char\tk[]={\r\n'\\x61','\\x62','\\x63'};\r\n"}}},
        OutputCase{
            "ZeroTerminatedCharConstHeader",
            {"--zero-terminated", "--char", "--const", "-w1", "--header", "{d}/k.h", "--line-ends", "lf",
             "{d}/in.bin", "{d}/k.C"},
            "",
            {{"k.C",
              "#ifdef __cplusplus\nextern \"C\" const char\tk[];\n#else\nextern const char\tk[];\n#endif\n"
              "const char\tk[]={\n'\\x61','\\x62','\\x63',0};\n"},
             {"k.h",
              "#ifndef TABULIX_k_H\n#define TABULIX_k_H\n#define K_SIZE 3\n#ifdef __cplusplus\n"
              "extern \"C\" {\n#endif\nextern const char\tk[4];\n#ifdef __cplusplus\n}\n#endif\n#endif\n"}}},
        OutputCase{"ZeroTerminatedStandardStreams",
                   {"--zero-terminated", "-n", "k", "-", "-"},
                   "unsigned char\tk[]={\r\n0x61,0x62,0x63,0};\r\n",
                   {}},
        OutputCase{"RowsOnlyToStandardOutputWithoutAName",
                   {"--rows-only", "-w2", "{d}/in.bin", "-"},
                   "0x6261,0x0063\r\n",
                   {}},
        OutputCase{"RowsOnlyCharZeroTerminated",
                   {"--rows-only", "--char", "--zero-terminated", "--line-ends", "lf", "{d}/in.bin",
                    "{d}/my-rows.inc"},
                   "",
                   {{"my-rows.inc", "'\\x61','\\x62','\\x63',0\n"}}},
        OutputCase{"AlignStatic",
                   {"--align", "16", "--static", "-w2", "{d}/in.bin", "{d}/k.C"},
                   "",
                   {{"k.C",
                     "#ifdef __cplusplus\r\nalignas(16) static unsigned short\tk[]={\r\n#else\r\n"
                     "static _Alignas(16) unsigned short\tk[]={\r\n#endif\r\n0x6261,0x0063};\r\n"}}},
        OutputCase{
            "AlignConstHeader",
            {"--align", "4096", "--const", "-w1", "--header", "{d}/k.h", "--line-ends", "lf", "{d}/in.bin",
             "{d}/k.C"},
            "",
            {{"k.C",
              "#ifdef __cplusplus\nextern \"C\" const unsigned char\tk[];\n#else\n"
              "extern const unsigned char\tk[];\n#endif\n#ifdef __cplusplus\n"
              "alignas(4096) const unsigned char\tk[]={\n#else\n_Alignas(4096) const unsigned char\tk[]={\n"
              "#endif\n0x61,0x62,0x63};\n"},
             {"k.h",
              "#ifndef TABULIX_k_H\n#define TABULIX_k_H\n#define K_SIZE 3\n#ifdef __cplusplus\n"
              "extern \"C\" {\n#endif\n#ifdef __cplusplus\nalignas(4096) extern const unsigned char\tk[3];\n"
              "#else\nextern _Alignas(4096) const unsigned char\tk[3];\n#endif\n#ifdef __cplusplus\n}\n"
              "#endif\n#endif\n"}}}),
    [](const testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

// Without "--", "-w.bin" would be read as the option -w with the value ".bin". The run is in the
// test's folder so that the operand can be the bare name; a full path would not begin with "-".
// --name is needed because the name taken from "-w.C" would be "-w", which is not an identifier.
TEST(Writes, InputNamedLikeAnOptionAfterDoubleDash) {
    TempDir dir;
    WriteFile(dir / "-w.bin", "abc");
    const CliRun run = RunCli(dir, {"-n", "w", "--", "-w.bin"}, InFolder(dir));
    ASSERT_EQ(run.status, 0) << run.err;
    // OUTPUT was not given, so the input's name is used with its extension replaced: "-w.bin"
    // becomes "-w.C".
    EXPECT_EQ(ReadFile(dir / "-w.C"), "unsigned int\tw[]={\r\n" + AbcRow4);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"-w.bin", "-w.C"}));
}

// Without --name the array is named after OUTPUT's file name up to its first "."; a name that would not
// compile is refused before anything is read or written.
struct DerivedNameCase {
    // The input is also the converter's only argument, exactly as written here, so the output's
    // spelling in a message can be compared as it stands. Of array and why, one is set and the
    // other is nullptr.
    const char* input;  // made in the test's folder, where the converter runs
    const char* output;
    const char* array;  // nullptr: refused
    const char* why;    // after "would name the array ", when refused
};

TEST(Writes, OnlyArrayNamesThatCompileWithoutName) {
    // Only the file name counts, not its folders: "v1.2/data" has a dot in the folder, yet gives
    // the array data and, having no extension, the output "v1.2/data.C". The leading dot of
    // ".bashrc" starts no extension either, so ".C" is added; but the text before its first "." is
    // empty, and that is no identifier. "a.b.c" loses only its last extension for the file and
    // everything from the first "." for the array.
    const DerivedNameCase cases[] = {
        {"my-logo.png", "my-logo.C", nullptr, "\"my-logo\", which is not a C identifier"},
        {"./data", "./data.C", "data", nullptr},
        {"v1.2/data", "v1.2/data.C", "data", nullptr},
        {".bashrc", ".bashrc.C", nullptr, "\"\", which is not a C identifier"},
#ifdef _WIN32
        // Windows' names ignore case: a.b.C would be a.b.c itself.
        {"a.b.d", "a.b.C", "a", nullptr},
#else
        {"a.b.c", "a.b.C", "a", nullptr},
#endif
        {"int.bin", "int.C", nullptr, "\"int\", which is a keyword of C or C++"},
    };
    for (const DerivedNameCase& c : cases) {
        SCOPED_TRACE(c.input);
        TempDir dir;
        // Needed for "v1.2/data", whose folder does not exist yet. For the other inputs the parent
        // is the test's folder itself, and the call changes nothing.
        fs::create_directories(fs::path(dir / c.input).parent_path());
        WriteFile(dir / c.input, "abc");
        // The names are taken in the input's own folder, since that is where the output goes when
        // OUTPUT is not given. Taken before the run, they are what a refusal must leave and what a
        // success adds one name to.
        const auto before = Names(fs::path(dir / c.input).parent_path());
        const CliRun run = RunCli(dir, {c.input}, InFolder(dir));
        // An accepted name must appear in the array's first line, with the default width of 4, and
        // add exactly one file.
        if (c.array) {
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(ReadFile(dir / c.output),
                      "unsigned int\t" + std::string(c.array) + "[]={\r\n" + AbcRow4);
            std::set<std::string> after = before;
            after.insert(fs::path(dir / c.output).filename().string());
            EXPECT_EQ(Names(fs::path(dir / c.input).parent_path()), after);
        } else {
            // A refused name counts as a usage error, so the status is 2 and the hint follows. For
            // "int.bin" the first line reads: tabulix-convert: "int.C" would name the array "int",
            // which is a keyword of C or C++; give --name.
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, "tabulix-convert: \"" + std::string(c.output) + "\" would name the array " +
                                   c.why +
                                   "; give --name\nTry 'tabulix-convert --help' for more information.\n");
            EXPECT_EQ(Names(fs::path(dir / c.input).parent_path()), before);
        }
    }
}

TEST(Writes, TheJobsBytesByDefaultAndTheSameRowsWithEveryOption) {
    TempDir dir;
    const std::string input = dir / "pic.data.bin";
    // 100003 is 4 * 25000 + 3, so the last element is incomplete at width 2 and at width 4, and
    // its filling with zeros is compared too.
    WriteFile(input, RandomBytes(100003, 3));
    for (const int width : {1, 2, 4}) {
        SCOPED_TRACE(width);
        // The window's job makes the expected text. It gets the same output name as the run below
        // because the array's name in the first line comes from it.
        const std::string job = JobText(dir, input, width, "pic.C");
        const std::string w = std::to_string(width);
        ASSERT_EQ(RunCli(dir, {"--width", w, input, dir / "pic.C"}).status, 0);
        // EXPECT_TRUE on == instead of EXPECT_EQ: a failure would otherwise print two texts of
        // hundreds of kilobytes.
        EXPECT_TRUE(ReadFile(dir / "pic.C") == job);
        // LF line ends: the same text without its CRs.
        std::string lf = job;
        std::erase(lf, '\r');
        ASSERT_EQ(RunCli(dir, {"--line-ends", "lf", "--width", w, input, dir / "pic.C"}).status, 0);
        EXPECT_TRUE(ReadFile(dir / "pic.C") == lf);

        // The options change what stands before the rows, never the rows.
        const CliRun run =
            RunCli(dir, {"-w", w, "--const", "--header", dir / "pic.h", "-n", "pic", "-"}, FromStdin(input));
        // The run above reads standard input and has no OUTPUT, so the array goes to standard
        // output and needs --name. Its header replaces the pic.h of the width before.
        ASSERT_EQ(run.status, 0) << run.err;
        // The job's first line is the definition's opening, which changes with --const; what
        // follows its line feed are the rows.
        const std::string rows = job.substr(job.find('\n') + 1);
        // Strictly greater, as a declaration and the definition's opening must stand before the
        // rows.
        ASSERT_GT(run.out.size(), rows.size());
        EXPECT_TRUE(run.out.ends_with(rows));
    }
    // Without OUTPUT the window's proposed name; without --width, width 4.
    ASSERT_EQ(RunCli(dir, {input}).status, 0);
    // The file's name and the array's name are cut at different dots: pic.data.bin gives the file
    // pic.data.C, by its last ".", and the array pic, by its first.
    EXPECT_TRUE(ReadFile(dir / "pic.data.C") == JobText(dir, input, 4, "pic.data.C"));
    // The runs of the loop wrote pic.C and pic.h again and again, so two names stand for all of
    // them; one more name would be a leftover.
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"pic.data.bin", "pic.C", "pic.h", "pic.data.C"}));
}

// Text of several chunks, and the header's count.
TEST(Writes, ALargeInputAndItsHeader) {
    TempDir dir;
    const std::string input = dir / "big.bin";
    // 3145731 bytes, an odd number, so at width 2 the last element holds one byte of input and a
    // zero.
    const std::size_t size = (3 << 20) + 3;
    WriteFile(input, RandomBytes(size, 9));
    const std::string job = JobText(dir, input, 2, "big.C");
    const CliRun run = RunCli(dir, {"-w", "2", "--header", dir / "big.h", input, dir / "big.C"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = ReadFile(dir / "big.C");
    // Only the rows are compared: with --header the source begins with a declaration, which the
    // job's text lacks.
    const std::string rows = job.substr(job.find('\n') + 1);
    EXPECT_TRUE(text.ends_with(rows));
    // The header's bound is the number of elements, rounded up: (3145731 + 1) / 2 = 1572866.
    EXPECT_NE(ReadFile(dir / "big.h").find("[" + std::to_string((size + 1) / 2) + "];"), std::string::npos);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"big.bin", "big.C", "big.h"}));
}

TEST(Writes, LargeStandardInput) {
    // Larger than any pipe's buffer and the reader's first allocation, through a pipe.
    TempDir dir;
    // The size is odd and just above 300000, so the input reaches the converter in many reads of
    // the pipe, and the end need not fall on the end of a read.
    const std::string bytes = RandomBytes(300'001, 11);
    WriteFile(dir / "big.bin", bytes);
    // The job names its array after "big.C", and the run is given -n big, so the whole texts match
    // although the run's output is piped.C.
    const std::string job = JobText(dir, dir / "big.bin", 1, "big.C");
    const CliRun run = RunCli(dir, {"-w1", "-n", "big", "-", dir / "piped.C"}, ThroughPipe(bytes));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadFile(dir / "piped.C") == job);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"big.bin", "piped.C"}));
}

// Any file that can be read is read to its end, whatever its kind: what the shell gives for "<(...)",
// /dev/stdin on a pipe, a FIFO, a character device.
TEST(Writes, AnyReadableInputToItsEnd) {
#ifdef _WIN32
    GTEST_SKIP() << "process substitution, /dev/stdin, FIFOs and /dev/null are POSIX's";
#else
    TempDir dir;
    const std::string bytes = RandomBytes(300'001, 13);  // larger than the first buffer for a pipe
    WriteFile(dir / "big.bin", bytes);
    // Despite its name it holds the whole text, the line that opens the array included, since it
    // is compared with all of standard output.
    const std::string bigRows = JobText(dir, dir / "big.bin", 1, "p.C");
    // "hi" is 0x68 and 0x69, so at width 4 the single element is 0x00006968. The FIFO's writer
    // runs in the background because opening a FIFO for writing blocks until a reader opens it,
    // and the reader is the converter after it. An empty input gives no row, and "};" follows the
    // opening line directly.
    const struct {
        const char* name;
        std::string command;  // bash, in the test's folder; the converter is $c
        std::string out;
    } cases[] = {
        {"ProcessSubstitution", "$c -n p <(printf hi) -", "unsigned int\tp[]={\r\n0x00006968};\r\n"},
        {"LargeProcessSubstitution", "$c -w1 -n p <(cat big.bin) -", bigRows},
        {"StandardInputByName", "printf hi | $c -n p /dev/stdin -",
         "unsigned int\tp[]={\r\n0x00006968};\r\n"},
        {"Fifo", "mkfifo f && { printf hi > f 2>/dev/null & } && $c -n p f -",
         "unsigned int\tp[]={\r\n0x00006968};\r\n"},
        {"EmptyDevice", "$c -n p /dev/null -", "unsigned int\tp[]={\r\n};\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The steps are joined by "&&", so a failed cd or rm fails the script instead of running
        // the converter elsewhere. The redirection belongs to the last command, which is the
        // converter in each case, and in a pipeline it is also the converter's status that counts.
        // The path stands in single quotes, so it must hold none itself.
        const std::string script = "cd '" + dir.Path().string() +
                                   "' && c='" TABULIX_CONVERT_EXE "' && rm -f f && " + c.command +
                                   " > out.txt";
        WriteFile(dir / "run.sh", script);
        // std::system hands its text to the system's shell, which need not know "<(...)"; the
        // script is in a file and given to bash by name, which also saves a second layer of
        // quoting.
        ASSERT_EQ(std::system(("bash '" + (dir / "run.sh") + "'").c_str()), 0) << script;
        EXPECT_TRUE(ReadFile(dir / "out.txt") == c.out) << c.name;
        std::set<std::string> names{"big.bin", "run.sh", "out.txt"};
        // The FIFO stays in the folder after the run, as the converter only reads it. The next
        // case's script removes it with rm -f.
        if (std::string_view(c.name) == "Fifo")
            names.insert("f");
        EXPECT_EQ(Names(dir.Path()), names);
    }
#endif
}

// Standard output gets the text as it is made, as from any filter: the rows of the bytes that came are
// there while the input is still open; only the last row waits for its end.
TEST(Writes, StandardOutputGetsTheTextAsTheInputComes) {
    TempDir dir;
    WriteFile(dir / "p.bin", RandomBytes(100, 14));
    const std::string job = JobText(dir, dir / "p.bin", 1, "p.C");
    std::size_t rowsEnd = 0;
    // Each step moves to just past the next line feed, so at the end rowsEnd is the length of the
    // first thirteen lines. The text must have that many: where find gives npos, adding 1 wraps
    // round to 0 and the search would start from the front again.
    for (int line = 0; line < 13; ++line)  // the first line and twelve full rows
        rowsEnd = job.find('\n', rowsEnd) + 1;
    PipedProgram converter(ConverterPath(), {"-w1", "-n", "p", "-", "-"});
    // The input is written but not closed, so the converter cannot know yet whether more bytes
    // will come to fill the last row.
    converter.Write(ReadFile(dir / "p.bin"));
    // Waits until they have come, or none has for a minute (a converter that holds them back).
    EXPECT_EQ(converter.AtLeast(rowsEnd), job.substr(0, rowsEnd));
    // This gives the converter the end of its input, which the last row waits for. It must come
    // before All and Wait, or both sides would wait for each other.
    converter.CloseInput();
    const std::string got = converter.All();
    EXPECT_EQ(converter.Wait(), 0);
    // All gives the output from its beginning, with the part already read by AtLeast, so the whole
    // text is compared.
    EXPECT_TRUE(got == job);
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"p.bin"});
}

// A reader that stops early ends the converter as it ends any filter, the same way wherever in the text
// the pipe closes: by SIGPIPE, silently, or where SIGPIPE is ignored (as the caller left it) by the
// failed write, told.
TEST(Writes, AClosedPipeEndsTheRunTheSameWayWhereverItCloses) {
#ifdef _WIN32
    GTEST_SKIP() << "SIGPIPE is POSIX's";
#else
    TempDir dir;
    WriteFile(dir / "big.bin", RandomBytes(4 << 20, 12));  // about 21 MiB of text at width 1
    const std::string err = dir / "err";
    for (const bool ignored : {false, true}) {
        // Each count lies well below the 21 MiB of text. Even after 15 MiB about 6 MiB are left,
        // far more than a pipe's buffer holds, so the converter must still write after the reader
        // has gone. With 0 the reader leaves without reading.
        for (const long bytes : {0L, 1L, 4096L, 1L << 20, 15L << 20}) {
            SCOPED_TRACE(std::string(ignored ? "ignored, " : "default, ") + std::to_string(bytes));
            int ends[2];
            // O_CLOEXEC closes the original ends in both children at exec, while the copies made
            // by dup2 stay open. Were the converter to keep a read end, its pipe would still have
            // a reader: no SIGPIPE would come, and it would block for good once the buffer was
            // full.
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
            const pid_t converter = ::fork();
            // The signal's disposition is set in both cases, since an ignored SIGPIPE is inherited
            // through fork and exec and the tests may have been started that way themselves.
            if (converter == 0) {
                const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                // A failed setup ends with 123 and a failed exec with 127, neither of which is a
                // result the test accepts. _exit is used so that the child does not run the test
                // program's exit handlers or flush its copied buffers.
                if (errFd < 0 || ::dup2(ends[1], STDOUT_FILENO) < 0 || ::dup2(errFd, STDERR_FILENO) < 0)
                    ::_exit(123);
                ::signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
                ::execl(TABULIX_CONVERT_EXE, TABULIX_CONVERT_EXE, "-w1", "-n", "x", (dir / "big.bin").c_str(),
                        "-", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            const pid_t head = ::fork();
            if (head == 0) {
                // Nobody looks at the bytes head passes on, so they go to /dev/null and not into
                // the test's output.
                const int nullFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
                if (nullFd < 0 || ::dup2(ends[0], STDIN_FILENO) < 0 || ::dup2(nullFd, STDOUT_FILENO) < 0)
                    ::_exit(123);
                ::execlp("head", "head", "-c", std::to_string(bytes).c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            ::close(ends[0]);
            ::close(ends[1]);
            // The test closes its own two ends before it waits. While it held the read end, the
            // pipe would not count as closed when head left, and the converter would never end.
            int headStatus = 0, status = 0;
            ASSERT_EQ(::waitpid(head, &headStatus, 0), head);
            ASSERT_EQ(::waitpid(converter, &status, 0), converter);
            EXPECT_TRUE(WIFEXITED(headStatus) && WEXITSTATUS(headStatus) == 0);
            // With SIGPIPE ignored the write fails with EPIPE instead, an ordinary failure: the
            // message and status 1. Otherwise the signal itself must have ended the process, and
            // standard error stays empty. The file err is truncated for each run, so it holds this
            // run's text alone.
            if (ignored) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
                EXPECT_EQ(ReadFile(err), "tabulix-convert: standard output: cannot write the output: " +
                                             std::string(std::strerror(EPIPE)) + "\n");
            } else {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << "status " << status;
                EXPECT_EQ(ReadFile(err), "");
            }
            EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"big.bin", "err"}));
        }
    }
#endif
}

// One run that fails at its work, not at its command line. args, message and the path for standard
// input may hold "{d}". The last two fields matter on Windows only, and a case that needs neither
// may leave them out.
struct MessageCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // the whole of standard error
    CliStreams streams;
    // On Windows: the system's error that gives the cause (the text after the last ": "), or why the
    // case is POSIX's by nature.
    unsigned long windowsError = 0;
    const char* posixOnly = nullptr;
};

void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

class FailureMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(FailureMessage, NamesTheFileTheStepAndTheCause) {
    const MessageCase& c = GetParam();
#ifdef _WIN32
    if (c.posixOnly)
        GTEST_SKIP() << c.posixOnly;
    // Keeps everything up to and including the last ": " (its two characters are the + 2) and puts
    // Windows' own text after it. "{d}/missing.bin: cannot read the input: No such file or
    // directory" keeps "{d}/missing.bin: cannot read the input: ". So a cause in the table must
    // not contain ": " itself.
    const std::string message =
        c.message.substr(0, c.message.rfind(": ") + 2) + WindowsErrorText(c.windowsError);
#else
    const std::string& message = c.message;
#endif
    TempDir dir;
    WriteFile(dir / "in.bin", "abc");
    CliStreams streams = c.streams;
    // The case is const, so a copy is changed. An empty path stays empty; the path for standard
    // output is used as it stands, as /dev/full needs no folder.
    streams.stdinPath = Expand(streams.stdinPath, dir);
    const CliRun run = RunCli(dir, Expand(c.args, dir), streams);
    // Status 1 and one line without the hint set a failed run apart from a usage error, which
    // gives 2 and two lines.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tabulix-convert: " + Expand(message, dir) + "\n");
    // Only the input may be left. In the two header cases this means that the source, which could
    // have been written, must not remain without its header.
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"in.bin"});
}

constexpr const char* FullDevice = "/dev/full is Linux's device file";

// Windows tells a missing file (2) from a missing folder on the way to it (3), where POSIX has one
// error for both, and it refuses to open a folder as a file with access denied (5). FolderAsOutput
// gives --name because "{d}/" has no file name to take one from, and the run would otherwise end
// as a usage error.
INSTANTIATE_TEST_SUITE_P(
    , FailureMessage,
    testing::Values(
        MessageCase{"MissingInput",
                    {"{d}/missing.bin"},
                    "{d}/missing.bin: cannot read the input: No such file or directory",
                    {},
                    2},
        MessageCase{
            "FolderAsInput", {"{d}", "{d}/out.C"}, "{d}: cannot read the input: Is a directory", {}, 5},
        MessageCase{"FolderAsStandardInput",
                    {"-n", "x", "-", "{d}/out.C"},
                    "standard input: cannot read the input: Is a directory",
                    FromStdin("{d}"),
                    0,
                    "a folder as standard input is POSIX's"},
        MessageCase{"OutputInMissingFolder",
                    {"{d}/in.bin", "{d}/nowhere/out.C"},
                    "{d}/nowhere/out.C: cannot create the output: No such file or directory",
                    {},
                    3},
        MessageCase{"FolderAsOutput",
                    {"-n", "x", "{d}/in.bin", "{d}/"},
                    "{d}/: cannot create the output: Is a directory",
                    {},
                    5},
        MessageCase{"OutputThroughAFile",
                    {"{d}/in.bin", "{d}/in.bin/out.C"},
                    "{d}/in.bin/out.C: cannot create the output: Not a directory",
                    {},
                    3},
        MessageCase{"FullDevice",
                    {"{d}/in.bin", "/dev/full"},
                    "/dev/full: cannot write the output: No space left on device",
                    {},
                    0,
                    FullDevice},
        MessageCase{"FullStandardOutput",
                    {"-n", "x", "{d}/in.bin", "-"},
                    "standard output: cannot write the output: No space left on device",
                    ToStdout("/dev/full"),
                    0,
                    FullDevice},
        MessageCase{"HeaderInMissingFolder",
                    {"--header", "{d}/nowhere/in.h", "{d}/in.bin"},
                    "{d}/nowhere/in.h: cannot create the header: No such file or directory",
                    {},
                    3},
        MessageCase{"HeaderOnFullDevice",
                    {"--header", "/dev/full", "{d}/in.bin"},
                    "/dev/full: cannot write the header: No space left on device",
                    {},
                    0,
                    FullDevice}),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

// Standard output is checked as the run ends, whatever it wrote there: a line that never reached it is a
// failure, told once, 2 for a read-back (whose 1 says "differ") and 1 otherwise.
TEST(Cli, AFailedWriteToStandardOutputIsToldOnEveryPath) {
#ifdef _WIN32
    GTEST_SKIP() << "/dev/full is Linux's device file";
#else
    TempDir dir;
    WriteFile(dir / "in.bin", "abc");
    // Differs from in.bin in its last byte, so the --check of it against in.C has a difference to
    // report and thus something to write.
    WriteFile(dir / "other.bin", "abd");
    // Made with a working standard output, because the --check and --extract cases below read
    // in.C.
    ASSERT_EQ(RunCli(dir, Expand(std::vector<std::string>{"{d}/in.bin", "{d}/in.C"}, dir)).status, 0);
    // Two wordings: this one is for a report or other text that could not be written, and
    // stepFailed is for a run whose output itself goes to standard output. In either case the
    // exact comparison below fails if the message comes twice.
    const std::string unwritten = "tabulix-convert: standard output: cannot write: No space left on device\n";
    const std::string stepFailed =
        "tabulix-convert: standard output: cannot write the output: No space left on device\n";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"--version"}, 1, unwritten},
        {{"--help"}, 1, unwritten},
        {{"--check", "{d}/other.bin", "{d}/in.C"}, 2, unwritten},
        {{"--check", "{d}/in.bin", "{d}/in.C"}, 0, ""},  // nothing to write
        {{"-n", "x", "{d}/in.bin", "-"}, 1, stepFailed},
        {{"--extract", "{d}/in.C", "-"}, 1, stepFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        // Every write to /dev/full fails for lack of space, though opening it succeeds. Buffered
        // text may meet that error only when it is flushed, so a run that never looked at the
        // flush would end with 0.
        const CliRun run = RunCli(dir, Expand(c.args, dir), ToStdout("/dev/full"));
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        // The three files made above and nothing else: no case may leave a file behind when its
        // output fails.
        EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"in.bin", "other.bin", "in.C"}));
    }
#endif
}

TEST(Cli, VersionAndHelp) {
    TempDir dir;
    const CliRun version = RunCli(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tabulix-convert (TABULIX) " + std::string(VersionNumber) + "\n");
    const CliRun help = RunCli(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    // Only the usage line and some option names are looked for, so the help's wording can change
    // without touching the test. The whole help is printed when the usage line is missing.
    EXPECT_NE(help.out.find("Usage: tabulix-convert [OPTIONS] INPUT [OUTPUT]"), std::string::npos)
        << help.out;
    for (const char* option : {"--width", "--name", "--const", "--header", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // The folder started empty, and neither option may create anything in it.
    EXPECT_TRUE(Names(dir.Path()).empty());
}

}  // namespace
}  // namespace tabulix::test
