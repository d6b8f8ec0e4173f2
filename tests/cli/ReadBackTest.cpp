// Array texts read back by tabulix-convert: --check tells whether a text still holds a file's bytes and
// where it first differs, --extract writes the bytes again; texts that are not the converter's are
// refused with their line and column.

#include <gtest/gtest.h>

#ifdef _WIN32
#include "convert/files/windows/ErrorCodes.h"
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <algorithm>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "RunCli.h"
#include "convert/files/FileDescriptor.h"

namespace tabulix::test {
namespace {

namespace fs = std::filesystem;

// The device that takes any bytes and keeps none.
#ifdef _WIN32
const std::string NullDevice = "\\\\.\\NUL";
#else
const std::string NullDevice = "/dev/null";
#endif

// 21 bytes: three rows at width 1, two at width 2, one at width 4 (its last element padded).
const std::string Letters = "abcdefghijklmnopqrstu";

// The converter's text for bytes, with the options given.
std::string SourceFor(const TempDir& dir, const std::string& bytes, std::vector<std::string> options) {
    WriteFile(dir / "original.bin", bytes);
    // The rows alone have no name.
    if (std::find(options.begin(), options.end(), "--rows-only") == options.end())
        options.insert(options.end(), {"-n", "x"});
    options.insert(options.end(), {dir / "original.bin", dir / "made.C"});
    const CliRun run = RunCli(dir, options);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string text = ReadFile(dir / "made.C");
    fs::remove(dir / "original.bin");
    fs::remove(dir / "made.C");
    return text;
}

// One original, the text made from it, and one input held against that text. The test derives the
// whole expected output from status and out, so a case with status 0 leaves out empty.
struct CheckCase {
    // gtest appends this to the test's name, so it must be unique in the suite and made of
    // letters, digits and underscores.
    const char* name;
    std::string original;  // converted into the source
    std::vector<std::string> options;
    std::string input;  // checked against it
    int status;
    // Written without the closing newline, and with the word INPUT where the message names the
    // input's path, which is not known until the test has its folder.
    std::string out;                      // after "{d}/s.C:"
    std::vector<std::string> check = {};  // options of --check
};

// gtest finds this by argument-dependent lookup and calls it to show the parameter; without it the
// struct would be printed as a dump of its raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class Checks : public testing::TestWithParam<CheckCase> {};

TEST_P(Checks, TellsWhereTheTextFirstDiffers) {
    const CheckCase& c = GetParam();
    TempDir dir;
    WriteFile(dir / "s.C", SourceFor(dir, c.original, c.options));
    WriteFile(dir / "in.bin", c.input);
    std::vector<std::string> args{"--check"};
    args.insert(args.end(), c.check.begin(), c.check.end());
    args.insert(args.end(), {dir / "in.bin", dir / "s.C"});
    const CliRun run = RunCli(dir, args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err, "");
    std::string out = c.out;
    for (std::size_t at; (at = out.find("INPUT")) != std::string::npos;)
        out.replace(at, 5, dir / "in.bin");
    EXPECT_EQ(run.out, c.status == 0 ? "" : dir / "s.C" + ":" + out + "\n");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"in.bin", "s.C"}));
}

// Takes bytes by value and returns the changed copy, so the shared Letters stays intact. The
// position must lie inside the string, since operator[] does not check it.
std::string With(std::string bytes, std::size_t at, char c) {
    bytes[at] = c;
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    , Checks,
    testing::Values(
        CheckCase{"MatchWidth1", Letters, {"-w1"}, Letters, 0, ""},
        CheckCase{"MatchWidth2LfConst", Letters, {"-w2", "--const", "--line-ends", "lf"}, Letters, 0, ""},
        CheckCase{"MatchWidth4Linkage", Letters, {"--header", NullDevice}, Letters, 0, ""},
        CheckCase{"MatchEmpty", "", {"-w2"}, "", 0, ""},
        // The last element's padding reads as zeros, whether the file holds them or not.
        CheckCase{"MatchPaddingGivenAsZeros", Letters, {}, Letters + '\0', 0, ""},
        CheckCase{"FirstElementWidth1",
                  Letters,
                  {"-w1"},
                  With(Letters, 0, 'X'),
                  1,
                  "2: element 0 is 0x61, INPUT gives 0x58"},
        CheckCase{"MiddleElementWidth2Const",
                  Letters,
                  {"-w2", "--const"},
                  With(Letters, 10, 'K'),
                  1,
                  "7: element 5 is 0x6C6B, INPUT gives 0x6C4B"},
        CheckCase{"LastElementOnItsOwnRowLf",
                  Letters,
                  {"-w1", "--line-ends", "lf"},
                  With(Letters, 20, 'U'),
                  1,
                  "4: element 20 is 0x75, INPUT gives 0x55"},
        CheckCase{"LastPaddedElementWidth4",
                  Letters,
                  {},
                  Letters + 'v',
                  1,
                  "2: element 5 is 0x00000075, INPUT gives 0x00007675"},
        CheckCase{"InputShorterWidth2",
                  Letters,
                  {"-w2"},
                  Letters.substr(0, 18),
                  1,
                  "3: INPUT ends at byte 18; the array goes on"},
        // Where the file ends inside the last element, the text's bytes after its end tell it.
        CheckCase{"InputEndsInsideTheLastElementWidth4",
                  Letters,
                  {},
                  Letters.substr(0, 20),
                  1,
                  "2: INPUT ends at byte 20; the array goes on"},
        // Without the size, a zero that pads the last element cannot be told from a zero of the file's.
        CheckCase{"LostZeroUntoldWithoutSize", Letters + '\0', {"-w2"}, Letters, 0, ""},
        CheckCase{"MatchWithSize", Letters, {"-w2"}, Letters, 0, "", {"--size", "21"}},
        CheckCase{"LostZeroToldWithSize",
                  Letters + '\0',
                  {"-w2"},
                  Letters,
                  1,
                  "3: INPUT ends at byte 21; the array goes on",
                  {"--size=22"}},
        CheckCase{"AddedZeroToldWithSize",
                  Letters,
                  {"-w4", "--const"},
                  Letters + '\0',
                  1,
                  "7: the array ends at byte 21; INPUT goes on",
                  {"--size", "21"}},
        CheckCase{"SizeTheElementsCannotHold",
                  Letters,
                  {},
                  Letters,
                  1,
                  "2: 6 elements of 4 bytes hold 21 to 24 bytes, not --size 25",
                  {"--size", "25"}},
        CheckCase{"SizeCutsMoreThanZeros",
                  "abcA",
                  {"-w2"},
                  "abc",
                  1,
                  "2: element 1 is 0x4163: --size 3 would cut bytes that are not 0",
                  {"--size", "3"}},
        CheckCase{"InputLongerWidth1",
                  Letters.substr(0, 16),
                  {"-w1"},
                  Letters,
                  1,
                  "3: the array ends at byte 16; INPUT goes on"},
        CheckCase{"EmptyArrayInputNot", "", {"-w4"}, "a", 1, "2: the array ends at byte 0; INPUT goes on"}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// The array options' texts: matched, and told where they differ, the zero byte counted by no size.
INSTANTIATE_TEST_SUITE_P(
    ArrayOptions, Checks,
    testing::Values(
        CheckCase{"MatchStaticAligned", Letters, {"--static", "--align", "8", "-w2"}, Letters, 0, ""},
        CheckCase{"MatchCharConst", Letters, {"--char", "--const"}, Letters, 0, "", {"--size", "21"}},
        CheckCase{
            "MatchZeroTerminatedWithSize", Letters, {"--zero-terminated"}, Letters, 0, "", {"--size", "21"}},
        CheckCase{"MatchRowsOnly", Letters, {"--rows-only", "-w4"}, Letters, 0, ""},
        // The zero byte after the bytes is none of them.
        CheckCase{"ZeroByteIsNoByteOfTheFile",
                  Letters,
                  {"--zero-terminated", "--header", NullDevice},
                  Letters + '\0',
                  1,
                  "9: the array ends at byte 21; INPUT goes on"},
        CheckCase{"CharElementDiffers",
                  Letters,
                  {"--char", "--line-ends", "lf"},
                  With(Letters, 9, '\x80'),
                  1,
                  "3: element 9 is 0x6A, INPUT gives 0x80"},
        CheckCase{"RowsOnlyInputLonger",
                  Letters,
                  {"--rows-only", "--char", "--zero-terminated"},
                  Letters + 'v',
                  1,
                  "3: the array ends at byte 21; INPUT goes on"}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(Check, TheWindowsFiles) {
    TempDir dir;
    const std::string bytes = RandomBytes(1000, 7);
    WriteFile(dir / "logo.bin", bytes);
    WriteFile(dir / "logo.C", JobText(dir, dir / "logo.bin", 2, "写真 1.C"));
    EXPECT_EQ(RunCli(dir, {"--check", dir / "logo.bin", dir / "logo.C"}).status, 0);
    // Either file may come through standard input.
    EXPECT_EQ(RunCli(dir, {"--check", dir / "logo.bin", "-"}, FromStdin(dir / "logo.C")).status, 0);
    EXPECT_EQ(RunCli(dir, {"--check", "-", dir / "logo.C"}, FromStdin(dir / "logo.bin")).status, 0);
    WriteFile(dir / "logo.bin", With(bytes, 999, '\x01'));
    const CliRun run = RunCli(dir, {"--check", dir / "logo.bin", dir / "logo.C"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(":64: element 499 is "), std::string::npos) << run.out;
    const CliRun piped = RunCli(dir, {"--check", dir / "logo.bin", "-"}, FromStdin(dir / "logo.C"));
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.out.substr(0, 18), "standard input:64:") << piped.out;
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"logo.bin", "logo.C"}));
}

// Neither file is read further than the first difference: both are pipes that stay open.
TEST(Check, StopsAtTheFirstDifference) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs and alarm() are POSIX's";
#else
    TempDir dir;
    const std::string bytes = RandomBytes(100000, 3);
    const std::string source = SourceFor(dir, bytes, {"-w1"});
    for (const char* fifo : {"in.fifo", "s.fifo"})
        ASSERT_EQ(::mkfifo((dir / fifo).c_str(), 0600), 0);
    // Opened for reading and writing, so that neither open waits and the pipes never end.
    const FileDescriptor input(::open((dir / "in.fifo").c_str(), O_RDWR | O_CLOEXEC));
    const FileDescriptor text(::open((dir / "s.fifo").c_str(), O_RDWR | O_CLOEXEC));
    const std::string head = source.substr(0, 4000);
    ASSERT_EQ(::write(text.Get(), head.data(), head.size()), static_cast<ssize_t>(head.size()));
    const char other = static_cast<char>(~bytes[0]);
    ASSERT_EQ(::write(input.Get(), &other, 1), 1);
    const CliRun run =
        RunCli(dir, {"--check", dir / "in.fifo", dir / "s.fifo"}, InChild([] { ::alarm(60); }));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find(":2: element 0 is "), std::string::npos) << run.out;
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"in.fifo", "s.fifo"}));
#endif
}

// With the size, a file one byte short or long is told, also where that byte is a zero the last element
// would hold as padding; without it only width 1 tells every length.
TEST(Check, WithTheSizeEveryOtherLengthIsTold) {
    TempDir dir;
    for (const int width : {1, 2, 4}) {
        for (std::size_t size = 1; size <= 9; ++size) {
            std::string bytes = RandomBytes(size, static_cast<unsigned>(size + 10 * width));
            bytes.back() = '\0';
            WriteFile(dir / "s.C", SourceFor(dir, bytes, {"-w", std::to_string(width)}));
            SCOPED_TRACE("width " + std::to_string(width) + ", " + std::to_string(size) + " bytes");
            for (const std::string& file : {bytes, bytes.substr(0, size - 1), bytes + '\0'}) {
                WriteFile(dir / "in.bin", file);
                const CliRun sized =
                    RunCli(dir, {"--check", "--size", std::to_string(size), dir / "in.bin", dir / "s.C"});
                EXPECT_EQ(sized.status, file == bytes ? 0 : 1) << file.size() << " bytes: " << sized.out;
                const std::string told = file.size() < size
                                             ? " ends at byte " + std::to_string(size - 1)
                                             : "the array ends at byte " + std::to_string(size);
                EXPECT_EQ(sized.out.find(told) == std::string::npos, file == bytes) << sized.out;
                if (width == 1) {
                    EXPECT_EQ(RunCli(dir, {"--check", dir / "in.bin", dir / "s.C"}).status,
                              file == bytes ? 0 : 1);
                }
                EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"in.bin", "s.C"}));
            }
        }
    }
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> args;  // "{d}" stands for the folder
    std::string text;               // s.C
    int status;
    std::string err;
    const char* posixOnly = nullptr;  // why the case is POSIX's by nature, where it is
    // On Windows: the system's error that gives the cause (the text after the last ": "), where one does.
    unsigned long windowsError = 0;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class Refused : public testing::TestWithParam<RefusedCase> {};

// Nothing is written, and an existing OUTPUT keeps its bytes.
TEST_P(Refused, WithTheLineAndColumnOrTheCause) {
    const RefusedCase& c = GetParam();
#ifdef _WIN32
    if (c.posixOnly)
        GTEST_SKIP() << c.posixOnly;
#endif
    TempDir dir;
    WriteFile(dir / "s.C", c.text);
    WriteFile(dir / "in.bin", "abc");
    WriteFile(dir / "out.bin", "old");
    std::vector<std::string> args;
    std::string err = c.err;
#ifdef _WIN32
    if (c.windowsError != 0)
        err = err.substr(0, err.rfind(": ") + 2) + WindowsErrorText(c.windowsError) + "\n";
#endif
    for (std::string a : c.args) {
        for (std::size_t at; (at = a.find("{d}")) != std::string::npos;)
            a.replace(at, 3, dir.Path().string());
        args.push_back(a);
    }
    for (std::size_t at; (at = err.find("{d}")) != std::string::npos;)
        err.replace(at, 3, dir.Path().string());
    const CliRun run = RunCli(dir, args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(dir / "out.bin"), "old");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"in.bin", "out.bin", "s.C"}));
}

// The bytes "abc" at width 2: 'a' and 'b' give 0x6261, and 'c' with a zero as padding gives
// 0x0063. The text could therefore stand for 3 or 4 bytes.
const std::string Abc2 = "unsigned short\tx[]={\r\n0x6261,0x0063};\r\n";

// The line that ends every refusal of a text: what to do about it.
std::string Again(const std::string& file, const std::string& source) {
    // Any "{d}" in the two names is passed through and filled in later by the test. The --extract
    // cases pass the word FILE, because that command is given no original to name.
    return "tabulix-convert: the text must be as tabulix-convert writes it, without a comment or any edit; "
           "to "
           "write it again: tabulix-convert [OPTIONS] " +
           file + " " + source + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    , Refused,
    testing::Values(
        RefusedCase{"CheckNoArrayText",
                    {"--check", "{d}/in.bin", "{d}/in.bin"},
                    "",
                    2,
                    "{d}/in.bin:1:1: expected \"unsigned\", \"const\" or \"#ifdef __cplusplus\"\n" +
                        Again("{d}/in.bin", "{d}/in.bin")},
        // A zero byte among the first: the file, not its text, most likely given second.
        RefusedCase{
            "CheckTheFilesTheWrongWayRound",
            {"--check", "{d}/in.bin", "{d}/s.C"},
            std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
            2,
            "{d}/s.C:1:1: expected \"unsigned\", \"const\" or \"#ifdef __cplusplus\"\n"
            "tabulix-convert: {d}/s.C looks like a binary file, not an array text; were the two files "
            "given the other way round? tabulix-convert --check {d}/s.C {d}/in.bin\n"},
        RefusedCase{"CheckACommentBeforeTheText",
                    {"--check", "{d}/in.bin", "{d}/s.C"},
                    "/* logo */\r\n" + Abc2,
                    2,
                    "{d}/s.C:1:1: expected \"unsigned\", \"const\" or \"#ifdef __cplusplus\"\n" +
                        Again("{d}/in.bin", "{d}/s.C")},
        RefusedCase{"CheckTruncated",
                    {"--check", "{d}/in.bin", "{d}/s.C"},
                    Abc2.substr(0, 30),
                    2,
                    "{d}/s.C:2:9: expected \"0x\"\n" + Again("{d}/in.bin", "{d}/s.C")},
        RefusedCase{"CheckDamagedAfterTheBytes",
                    {"--check", "{d}/in.bin", "{d}/s.C"},
                    Abc2 + "x",
                    2,
                    "{d}/s.C:3:1: expected the end of the text\n" + Again("{d}/in.bin", "{d}/s.C")},
        RefusedCase{"CheckMissingSource",
                    {"--check", "{d}/in.bin", "{d}/none.C"},
                    "",
                    2,
                    "tabulix-convert: {d}/none.C: cannot read the source: No such file or directory\n",
                    nullptr,
                    2},
        RefusedCase{"CheckSourceIsAFolder",
                    {"--check", "{d}/in.bin", "{d}"},
                    "",
                    2,
                    "tabulix-convert: {d}: cannot read the source: Is a directory\n",
                    nullptr,
                    5},
        RefusedCase{"CheckMissingInput",
                    {"--check", "{d}/none.bin", "{d}/s.C"},
                    Abc2,
                    2,
                    "tabulix-convert: {d}/none.bin: cannot read the input: No such file or directory\n",
                    nullptr,
                    2},
        RefusedCase{"ExtractDamaged",
                    {"--extract", "{d}/s.C", "{d}/out.bin"},
                    Abc2.substr(0, 25) + "a,",
                    2,
                    "{d}/s.C:2:4: expected an upper-case hexadecimal digit\n" + Again("FILE", "{d}/s.C")},
        RefusedCase{"ExtractSizeTooLarge",
                    {"--extract", "--size", "5", "{d}/s.C", "{d}/out.bin"},
                    Abc2,
                    1,
                    "tabulix-convert: {d}/s.C: 2 elements of 2 bytes hold 3 or 4 bytes, not --size 5\n"},
        RefusedCase{"ExtractSizeCutsAnElement",
                    {"--extract", "--size", "2", "{d}/s.C", "{d}/out.bin"},
                    Abc2,
                    1,
                    "tabulix-convert: {d}/s.C: 2 elements of 2 bytes hold 3 or 4 bytes, not --size 2\n"},
        RefusedCase{
            "ExtractSizeCutsNonZero",
            {"--extract", "--size", "3", "{d}/s.C", "{d}/out.bin"},
            "unsigned short\tx[]={\r\n0x6261,0x4163};\r\n",
            1,
            "tabulix-convert: {d}/s.C:2: element 1 is 0x4163: --size 3 would cut bytes that are not 0\n"},
        RefusedCase{"ExtractSizeWidth1",
                    {"--extract", "--size", "2", "{d}/s.C", "{d}/out.bin"},
                    "unsigned char\tx[]={\r\n0x61,0x62,0x63};\r\n",
                    1,
                    "tabulix-convert: {d}/s.C: 3 elements of 1 byte hold 3 bytes, not --size 2\n"},
        RefusedCase{"ExtractToFullDevice",
                    {"--extract", "{d}/s.C", "/dev/full"},
                    Abc2,
                    1,
                    "tabulix-convert: /dev/full: cannot write the output: No space left on device\n",
                    "/dev/full is Linux's device file"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// A text whose first line never ends, from a pipe: refused once no array name could be that long, its
// memory bounded, instead of read until memory runs out.
TEST(Check, AFirstLineThatNeverEndsIsRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs and SIGPIPE are POSIX's";
#else
    TempDir dir;
    WriteFile(dir / "in.bin", "abc");
    ASSERT_EQ(::mkfifo((dir / "s.fifo").c_str(), 0600), 0);
    std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        const int fd = ::open((dir / "s.fifo").c_str(), O_WRONLY | O_CLOEXEC);
        std::string text = "unsigned char\t" + std::string(1 << 20, 'a');
        // Until the reader has gone, or 64 MiB, far more than it may keep.
        for (int i = 0; fd >= 0 && i < 64 && ::write(fd, text.data(), text.size()) > 0; ++i)
            text.assign(1 << 20, 'a');
        ::close(fd);
    });
    const CliRun run = RunCli(dir, {"--check", dir / "in.bin", dir / "s.fifo"});
    writer.join();
    std::signal(SIGPIPE, SIG_DFL);
    EXPECT_EQ(run.status, 2);
    const std::string column = std::to_string(14 + (128 << 10) + 4 + 2);
    EXPECT_TRUE(run.err.starts_with(dir / ("s.fifo:1:" + column +
                                           ": expected \"[]={\" and a line end: no array name is longer than "
                                           "131072 bytes\n")))
        << run.err;
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"in.bin", "s.fifo"}));
#endif
}

// The command a refusal ends with writes the text again, also where the paths need quoting for the shell.
TEST(Check, TheCommandInARefusalWritesTheTextAgain) {
    TempDir dir;
    const fs::path folder = dir / "it's a folder";
    fs::create_directories(folder);
    WriteFile(folder / "logo.bin", "abc");
    WriteFile(folder / "logo.C", "/* logo */\r\n" + Abc2);
    const CliRun refused =
        RunCli(dir, {"--check", (folder / "logo.bin").string(), (folder / "logo.C").string()});
    ASSERT_EQ(refused.status, 2);
    const std::string said = "to write it again: tabulix-convert [OPTIONS] ";
    const std::size_t at = refused.err.find(said);
    ASSERT_NE(at, std::string::npos) << refused.err;
    const std::string operands =
        refused.err.substr(at + said.size(), refused.err.size() - at - said.size() - 1);
    // Run by the system's shell, as a user would paste it (cmd on Windows).
#ifdef _WIN32
    // cmd /c takes the first and the last quote of its line off, which a typed line keeps: one more pair.
    const std::string command = "\"\"" + ConverterPath().string() + "\" " + operands + "\"";
#else
    const std::string command = "'" + ConverterPath().string() + "' " + operands;
#endif
    ASSERT_EQ(std::system(command.c_str()), 0) << operands;
    EXPECT_EQ(RunCli(dir, {"--check", (folder / "logo.bin").string(), (folder / "logo.C").string()}).status,
              0);
    EXPECT_EQ(Names(folder), (std::set<std::string>{"logo.bin", "logo.C"}));
}

// Under an address-space limit from too small to enough, every run (reading back, and converting)
// either succeeds or fails in the documented form ("FILE: cannot STEP: Cannot allocate memory"), never with a
// bare exception or a crash.
TEST(OutOfMemory, EveryRunTellsItInTheDocumentedForm) {
#ifdef _WIN32
    GTEST_SKIP() << "an address-space limit (RLIMIT_AS) on the child is POSIX's";
#else
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#endif
    TempDir dir;
    WriteFile(dir / "in.bin", RandomBytes(100'000, 3));
    WriteFile(dir / "s.C", SourceFor(dir, RandomBytes(100'000, 3), {"-w", "1"}));
    const std::vector<std::vector<std::string>> runs = {
        {"--check", dir / "in.bin", dir / "s.C"},
        {"--extract", dir / "s.C", dir / "out.bin"},
        {"--header", dir / "out.h", dir / "in.bin", dir / "out.C"}};
    const std::string memory = ": Cannot allocate memory\n";
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0]);
        bool succeeded = false;
        for (rlim_t limit = 1 << 20; limit <= (256u << 20) && !succeeded; limit += 256 << 10) {
            const CliStreams limited = InChild([limit] {
                const rlimit space{limit, limit};
                ::setrlimit(RLIMIT_AS, &space);
            });
            if (RunCli(dir, {"--version"}, limited).status != 0)
                continue;  // too small for the loader to start the program at all
            const CliRun run = RunCli(dir, args, limited);
            SCOPED_TRACE(std::to_string(limit));
            succeeded = run.status == 0;
            if (succeeded)
                EXPECT_EQ(run.err, "");
            else
                EXPECT_TRUE((run.status == 1 || run.status == 2) &&
                            run.err.starts_with("tabulix-convert: ") && run.err.ends_with(memory) &&
                            run.err.find('\n') == run.err.size() - 1)
                    << run.status << " " << run.err;
        }
        EXPECT_TRUE(succeeded);
    }
#endif
}

TEST(Extract, GivesTheBytesBackAtEveryWidthWithAndWithoutSize) {
    TempDir dir;
    for (const int width : {1, 2, 4}) {
        for (std::size_t size = 0; size <= 17; ++size) {
            const std::string bytes = RandomBytes(size, static_cast<unsigned>(size + 10 * width));
            std::vector<std::string> options{"-w", std::to_string(width)};
            if (size % 2 == 1)
                options.push_back("--const");
            if (size % 3 == 0)
                options.insert(options.end(), {"--line-ends", "lf"});
            WriteFile(dir / "s.C", SourceFor(dir, bytes, options));
            std::string padded = bytes;
            padded.resize((size + width - 1) / width * width, '\0');
            SCOPED_TRACE("width " + std::to_string(width) + ", " + std::to_string(size) + " bytes");

            CliRun run = RunCli(dir, {"--extract", dir / "s.C", dir / "out.bin"});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(ReadFile(dir / "out.bin") == padded);
            // Through the standard streams, cut to the size.
            run =
                RunCli(dir, {"--extract", "--size", std::to_string(size), "-", "-"}, FromStdin(dir / "s.C"));
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(run.out == bytes);
            EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"s.C", "out.bin"}));
        }
    }
}

// --extract gives back the bytes of every option's text, the zero byte after them left out.
TEST(Extract, GivesTheBytesBackOfTheArrayOptionsTexts) {
    TempDir dir;
    const std::vector<std::vector<std::string>> optionSets = {
        {"--static", "-w4"},
        {"--char", "--const", "--header", NullDevice},
        {"--zero-terminated", "--line-ends", "lf"},
        {"--align", "16", "--static", "--char", "--zero-terminated"},
        {"--rows-only", "-w2"},
        {"--rows-only", "--zero-terminated"}};
    for (const std::vector<std::string>& options : optionSets) {
        for (const std::size_t size : {0, 1, 8, 9, 16, 17}) {
            const bool rowsOfNothing =
                size == 0 && options[0] == "--rows-only" && options[1] != "--zero-terminated";
            if (rowsOfNothing)
                continue;  // no text at all
            const std::string bytes = RandomBytes(size, static_cast<unsigned>(size + 3));
            WriteFile(dir / "s.C", SourceFor(dir, bytes, options));
            SCOPED_TRACE(options[0] + " " + options[1] + ", " + std::to_string(size) + " bytes");
            const std::size_t width = options[1] == "-w4" ? 4 : options[1] == "-w2" ? 2 : 1;
            const CliRun run = RunCli(dir, {"--extract", "--size", std::to_string(size), dir / "s.C", "-"});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(run.out == bytes);
            std::string padded = bytes;
            padded.resize((size + width - 1) / width * width, '\0');
            EXPECT_TRUE(RunCli(dir, {"--extract", dir / "s.C", "-"}).out == padded);
        }
    }
}

}  // namespace
}  // namespace tabulix::test
