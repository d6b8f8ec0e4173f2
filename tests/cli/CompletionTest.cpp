// The bash completion offers the options, the widths after --width, the line ends after --line-ends,
// and files where files go.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RunCli.h"

namespace tabulix::test {
namespace {

// Looked for at run time: on a machine without it each case is skipped, not failed. The generated
// script sources it before the program's own completion.
constexpr const char* BashCompletion = "/usr/share/bash-completion/bash_completion";

struct CompletionCase {
    const char* name;
    std::vector<std::string> words;  // after the program's name; the last is the word being completed
    // No candidates at all reads as "\n", not "": printf runs its format once even when COMPREPLY
    // gives it no arguments.
    std::string offers;              // the candidates, sorted, one per line
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CompletionCase; without it a failing case would be shown as raw bytes.
void PrintTo(const CompletionCase& c, std::ostream* os) {
    *os << c.name;
}

class Completion : public testing::TestWithParam<CompletionCase> {};

TEST_P(Completion, Offers) {
#ifdef _WIN32
    GTEST_SKIP() << "bash's completion is POSIX's";
#else
    const CompletionCase& c = GetParam();
    if (!std::filesystem::exists(BashCompletion))
        GTEST_SKIP() << "bash-completion is not installed";
    TempDir dir;
    // Empty files do, as only their names are matched: "lo" and "logo." fit both.
    WriteFile(dir / "logo.png", "");
    WriteFile(dir / "logo.h", "");
    // Each word is quoted so that an empty one still takes a place in COMP_WORDS; a word must
    // therefore hold no single quote itself.
    std::string words = "tabulix-convert";
    for (const auto& w : c.words)
        words += " '" + w + "'";
    // The script sets by hand what bash sets when Tab is pressed, with the cursor at the line's
    // end, then calls the function with the command, the current word and the one before. The
    // program's name is word 0, so {"--align", ""} gives three words and COMP_CWORD 2. Sorting in
    // the C locale keeps the order the same everywhere.
    WriteFile(dir / "complete.sh", std::string("cd '") + dir.Path().string() + "'\n. " + BashCompletion +
                                       "\n. '" + TABULIX_COMPLETION + "'\n" + "COMP_WORDS=(" + words + ")\n" +
                                       "COMP_CWORD=" + std::to_string(c.words.size()) + "\n" +
                                       "COMP_LINE=\"${COMP_WORDS[*]}\"\nCOMP_POINT=${#COMP_LINE}\n"
                                       "_tabulix_convert tabulix-convert \"${COMP_WORDS[COMP_CWORD]}\" "
                                       "\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
                                       "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort > '" +
                                       (dir / "offers") + "'\n");
    // The user's startup files are kept out, and bash's errors land in the test's output.
    const std::string command = "bash --norc --noprofile '" + (dir / "complete.sh") + "' 2>&1";
    // The status is that of the script's last pipeline, so of sort; what was completed is judged
    // by the offers alone.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(dir / "offers"), c.offers);
#endif
}

// With the prefix left empty, a case runs as Completion.Offers/Widths; names must be unique, of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    , Completion,
    testing::Values(
        CompletionCase{"LongOptions", {"--he"}, "--header\n--help\n"},
        CompletionCase{"AllOptions",
                       {"-"},
                       "--align\n--char\n--check\n--const\n--extract\n--form\n--header\n--help\n--line-ends\n"
                       "--name\n--rows-only\n--static\n--version\n--width\n--zero-terminated\n"},
        CompletionCase{"NoGuessForAnAlignment", {"--align", ""}, "\n"},
        CompletionCase{"NoConversionOptionsWithCheck", {"--check", "-"}, "--help\n--size\n"},
        CompletionCase{"SizeWithExtract", {"--extract", "logo.png", "-"}, "--help\n--size\n"},
        CompletionCase{"NoGuessForASize", {"--extract", "--size", ""}, "\n"},
        CompletionCase{"FilesAfterCheck", {"--check", "logo.png", "lo"}, "logo.h\nlogo.png\n"},
        CompletionCase{"Widths", {"-w", ""}, "1\n2\n4\n"},
        CompletionCase{"LineEnds", {"--line-ends", ""}, "crlf\nlf\n"},
        CompletionCase{"LineEndsAfterEquals", {"--line-ends=l"}, "lf\n"},
        CompletionCase{"Forms", {"--form", ""}, "array\nstring\n"},
        CompletionCase{"NoGuessForAName", {"--name", ""}, "\n"},
        CompletionCase{"FilesForTheHeader", {"--header", "logo."}, "logo.h\nlogo.png\n"},
        CompletionCase{"FilesForOperands", {"--const", "lo"}, "logo.h\nlogo.png\n"}),
    [](const testing::TestParamInfo<CompletionCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabulix::test
