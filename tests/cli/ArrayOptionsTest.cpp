// What --static, --char, --zero-terminated, --rows-only and --align write (alone and with --form string),
// compiled as C11 and C++17 by
// gcc and clang under -Wall -Wextra -Wpedantic -Werror and run: the program checks the bytes and what
// the option promises (a copy per file, the zero byte after the bytes, the alignment, char from 0x80, the
// rows inside an initializer of its own).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "RunCli.h"

namespace tabulix::test {
namespace {

// What every using program begins with: the input read from argv[1], and a check that an array's
// elements of w bytes (least significant first) hold it.
const std::string Prelude = R"(#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
static unsigned char input[4096];
static size_t input_size;
static int read_input(int argc, char** argv) {
  FILE* f = argc == 2 ? fopen(argv[1], "rb") : NULL;
  if (!f) return 0;
  input_size = fread(input, 1, sizeof input, f);
  return fclose(f) == 0;
}
#define HOLDS_INPUT(array, w)                                                          \
  for (size_t i = 0; i < input_size; ++i)                                              \
    if ((((unsigned long)(array)[i / (w)] >> (8 * (i % (w)))) & 0xFFu) != input[i]) return 10;
)";

struct CompiledCase {
    const char* name;
    std::vector<std::string> options;  // the converter's, before INPUT and OUTPUT
    std::string output;                // OUTPUT's name
    // The text is included by the using files, not compiled on its own.
    bool included;
    std::string main;  // after the prelude: main() returns 0 when all holds
    // A second file linked with the first, which includes the text too.
    std::string other = "";
};

void PrintTo(const CompiledCase& c, std::ostream* os) {
    *os << c.name;
}

class CompiledOptions : public testing::TestWithParam<CompiledCase> {};

TEST_P(CompiledOptions, HoldWhatTheyPromiseInCAndCxx) {
#ifdef _WIN32
    GTEST_SKIP() << "compiled by the build machine's gcc and clang, which a Windows program does not have";
#else
    const CompiledCase& c = GetParam();
    TempDir dir;
    // An odd size, every byte value (0x80 and above among them) and no zero byte in the last row.
    WriteFile(dir / "in.bin", RandomBytes(1001, 5) + Sequence(256) + "end");
    std::vector<std::string> args;
    for (const std::string& option : c.options)
        args.push_back(option.ends_with(".h") ? dir / option : option);
    args.insert(args.end(), {dir / "in.bin", dir / c.output});
    const CliRun run = RunCli(dir, args);
    ASSERT_EQ(run.status, 0) << run.err;
    WriteFile(dir / "main.c", Prelude + c.main);
    if (!c.other.empty())
        WriteFile(dir / "other.c", c.other);

    std::vector<std::pair<std::string, std::string> > compilers = {{"gcc", "g++"}};
    if (std::system("command -v clang-14 >/dev/null && command -v clang++-14 >/dev/null") == 0)
        compilers.push_back({"clang-14", "clang++-14"});
    const std::string flags = " -Wall -Wextra -Wpedantic -Werror -c ";
    std::string script = "set -e\ncd '" + dir.Path().string() + "'\n";
    for (const auto& [cc, cxx] : compilers) {
        const auto compile = [&, cc = cc, cxx = cxx](const std::string& language, const std::string& file,
                                                     const std::string& object) {
            return (language == "c" ? cc + " -std=c11 -x c" : cxx + " -std=c++17 -x c++") + flags + file +
                   " -o " + object + "\n";
        };
        // Where the text is compiled on its own, each language of it with each of the user's.
        for (const std::string& array :
             c.included ? std::vector<std::string>{"-"} : std::vector<std::string>{"c", "cxx"}) {
            for (const std::string user : {"c", "cxx"}) {
                const std::string program = cc + "_" + array + "_" + user;
                std::string objects = program + "_main.o";
                script += compile(user, "main.c", objects);
                if (!c.included) {
                    script += compile(array, c.output, program + "_array.o");
                    objects += " " + program + "_array.o";
                }
                if (!c.other.empty()) {
                    script += compile(user, "other.c", program + "_other.o");
                    objects += " " + program + "_other.o";
                }
                script += cxx + " -o " + program + " " + objects + "\n";
                script += "./" + program + " in.bin || { echo \"" + program + " failed: $?\"; exit 1; }\n";
            }
        }
    }
    WriteFile(dir / "build.sh", script);
    const std::string command = "sh '" + (dir / "build.sh") + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << script;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    , CompiledOptions,
    testing::Values(
        // Two files include the text, each its own copy: they link without a clash, and the copies are
        // two objects.
        CompiledCase{"Static",
                     {"--static", "-w1", "-n", "blob"},
                     "blob.C",
                     true,
                     "#include \"blob.C\"\n"
                     "const unsigned char* other_copy(void);\n"
                     "int main(int argc, char** argv) {\n"
                     "  if (!read_input(argc, argv)) return 2;\n"
                     "  HOLDS_INPUT(blob, 1)\n"
                     "  if (sizeof blob != input_size) return 3;\n"
                     "  return other_copy() != blob && other_copy()[0] == blob[0] ? 0 : 4;\n"
                     "}\n",
                     "#include \"blob.C\"\n"
                     "const unsigned char* other_copy(void);\n"
                     "const unsigned char* other_copy(void) { return blob; }\n"},
        CompiledCase{"StaticConstWidth2",
                     {"--static", "--const", "-w2", "-n", "blob"},
                     "blob.C",
                     true,
                     "#include \"blob.C\"\n"
                     "const unsigned short* other_copy(void);\n"
                     "int main(int argc, char** argv) {\n"
                     "  if (!read_input(argc, argv)) return 2;\n"
                     "  HOLDS_INPUT(blob, 2)\n"
                     "  return other_copy() != blob && other_copy()[1] == blob[1] ? 0 : 4;\n"
                     "}\n",
                     "#include \"blob.C\"\n"
                     "const unsigned short* other_copy(void);\n"
                     "const unsigned short* other_copy(void) { return blob; }\n"},
        // The zero byte is there, and neither the size nor the check counts it.
        CompiledCase{"ZeroTerminatedWithHeader",
                     {"--zero-terminated", "--header", "z.h", "-n", "z"},
                     "z.C",
                     false,
                     "#include \"z.h\"\n"
                     "int main(int argc, char** argv) {\n"
                     "  if (!read_input(argc, argv)) return 2;\n"
                     "  HOLDS_INPUT(z, 1)\n"
                     "  return Z_SIZE == input_size && sizeof z == Z_SIZE + 1 && z[Z_SIZE] == 0 ? 0 : 3;\n"
                     "}\n"},
        // char elements from 0x80 compile in C++ as well (no narrowing); read as strings up to the zero.
        CompiledCase{"CharWithHeader",
                     {"--char", "--header", "c.h", "-n", "c"},
                     "c.C",
                     false,
                     "#include \"c.h\"\n"
                     "int main(int argc, char** argv) {\n"
                     "  if (!read_input(argc, argv)) return 2;\n"
                     "  HOLDS_INPUT(c, 1)\n"
                     "  return sizeof c == C_SIZE && (unsigned char)c[C_SIZE - 4] == 0xFF ? 0 : 3;\n"
                     "}\n"},
        CompiledCase{
            "CharConstZeroTerminatedAligned",
            {"--char", "--const", "--zero-terminated", "--align", "32", "--header", "t.h", "-n", "t"},
            "t.C",
            false,
            "#include <string.h>\n#include \"t.h\"\n"
            "int main(int argc, char** argv) {\n"
            "  if (!read_input(argc, argv)) return 2;\n"
            "  HOLDS_INPUT(t, 1)\n"
            "  if ((uintptr_t)t % 32 != 0) return 3;\n"
            "  return sizeof t == T_SIZE + 1 && strcmp(t + T_SIZE - 3, \"end\") == 0 ? 0 : 4;\n"
            "}\n"},
        // The alignment holds at run time, for the definition and the header's declaration alike.
        CompiledCase{"AlignConstWidth4WithHeader",
                     {"--align", "64", "--const", "-w4", "--header", "a.h", "-n", "a"},
                     "a.C",
                     false,
                     "#include \"a.h\"\n"
                     "int main(int argc, char** argv) {\n"
                     "  if (!read_input(argc, argv)) return 2;\n"
                     "  HOLDS_INPUT(a, 4)\n"
                     "  return (uintptr_t)a % 64 == 0 ? 0 : 3;\n"
                     "}\n"},
        CompiledCase{"AlignStatic",
                     {"--align", "4096", "--static", "-w1", "-n", "s"},
                     "s.C",
                     true,
                     "#include \"s.C\"\n"
                     "int main(int argc, char** argv) {\n"
                     "  if (!read_input(argc, argv)) return 2;\n"
                     "  HOLDS_INPUT(s, 1)\n"
                     "  return (uintptr_t)s % 4096 == 0 ? 0 : 3;\n"
                     "}\n"},
        // The rows alone, inside an initializer of the user's own.
        CompiledCase{"RowsOnly",
                     {"--rows-only", "-w1"},
                     "rows.inc",
                     true,
                     "static const unsigned char mine[] = {\n#include \"rows.inc\"\n};\n"
                     "int main(int argc, char** argv) {\n"
                     "  if (!read_input(argc, argv)) return 2;\n"
                     "  HOLDS_INPUT(mine, 1)\n"
                     "  return sizeof mine == input_size ? 0 : 3;\n"
                     "}\n"},
        CompiledCase{"RowsOnlyWidth4Lf",
                     {"--rows-only", "-w4", "--line-ends", "lf"},
                     "rows.inc",
                     true,
                     "unsigned int mine[] = {\n#include \"rows.inc\"\n};\n"
                     "int main(int argc, char** argv) {\n"
                     "  if (!read_input(argc, argv)) return 2;\n"
                     "  HOLDS_INPUT(mine, 4)\n"
                     "  return sizeof mine / sizeof mine[0] == (input_size + 3) / 4 ? 0 : 3;\n"
                     "}\n"},
        CompiledCase{
            "RowsOnlyCharZeroTerminated",
            {"--rows-only", "--char", "--zero-terminated"},
            "rows.inc",
            true,
            "#include <string.h>\n"
            "char mine[] = {\n#include \"rows.inc\"\n};\n"
            "int main(int argc, char** argv) {\n"
            "  if (!read_input(argc, argv)) return 2;\n"
            "  HOLDS_INPUT(mine, 1)\n"
            "  return sizeof mine == input_size + 1 && strcmp(mine + input_size - 3, \"end\") == 0 ? 0 : 3;\n"
            "}\n"},
        // The string form takes the options on its definition: a copy per file, char, the alignment; its
        // literal's zero is the zero byte --zero-terminated asks for.
        CompiledCase{"StringStatic",
                     {"--form", "string", "--static", "-n", "blob"},
                     "blob.C",
                     true,
                     "#include \"blob.C\"\n"
                     "const unsigned char* other_copy(void);\n"
                     "int main(int argc, char** argv) {\n"
                     "  if (!read_input(argc, argv)) return 2;\n"
                     "  HOLDS_INPUT(blob, 1)\n"
                     "  if (sizeof blob != input_size + 1 || blob[input_size] != 0) return 3;\n"
                     "  return other_copy() != blob && other_copy()[0] == blob[0] ? 0 : 4;\n"
                     "}\n",
                     "#include \"blob.C\"\n"
                     "const unsigned char* other_copy(void);\n"
                     "const unsigned char* other_copy(void) { return blob; }\n"},
        CompiledCase{"StringCharAlignedWithHeader",
                     {"--form", "string", "--char", "--align", "64", "--header", "s.h", "-n", "s"},
                     "s.C",
                     false,
                     "#include <string.h>\n#include \"s.h\"\n"
                     "int main(int argc, char** argv) {\n"
                     "  if (!read_input(argc, argv)) return 2;\n"
                     "  HOLDS_INPUT(s, 1)\n"
                     "  if ((uintptr_t)s % 64 != 0) return 3;\n"
                     "  return sizeof s == S_SIZE + 1 && strcmp(s + S_SIZE - 3, \"end\") == 0 ? 0 : 4;\n"
                     "}\n"},
        CompiledCase{"StringZeroTerminatedConstWithHeader",
                     {"--form", "string", "--zero-terminated", "--const", "--header", "z.h", "-n", "z"},
                     "z.C",
                     false,
                     "#include \"z.h\"\n"
                     "int main(int argc, char** argv) {\n"
                     "  if (!read_input(argc, argv)) return 2;\n"
                     "  HOLDS_INPUT(z, 1)\n"
                     "  return Z_SIZE == input_size && sizeof z == Z_SIZE + 1 && z[Z_SIZE] == 0 ? 0 : 3;\n"
                     "}\n"},
        CompiledCase{"StringAlignStaticConstChar",
                     {"--form", "string", "--align", "4096", "--static", "--const", "--char", "-n", "s"},
                     "s.C",
                     true,
                     "#include \"s.C\"\n"
                     "int main(int argc, char** argv) {\n"
                     "  if (!read_input(argc, argv)) return 2;\n"
                     "  HOLDS_INPUT(s, 1)\n"
                     "  return (uintptr_t)s % 4096 == 0 && sizeof s == input_size + 1 ? 0 : 3;\n"
                     "}\n"}),
    [](const testing::TestParamInfo<CompiledCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabulix::test
