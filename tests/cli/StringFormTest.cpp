// --form string: its exact text, its usage errors, what gcc and clang make of it in C and C++ under
// -Wpedantic -Werror, and its reading back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "RunCli.h"

namespace tabulix::test {
namespace {

const std::string Push =
    "#pragma GCC diagnostic push\r\n#pragma GCC diagnostic ignored \"-Woverlength-strings\"\r\n";
const std::string Pop = "#pragma GCC diagnostic pop\r\n";

// Every byte next to every byte (and so at every place of a line): no escape runs into what follows.
std::string EveryPair() {
    std::string bytes;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            bytes += {static_cast<char>(a), static_cast<char>(b)};
    return bytes;
}

TEST(StringForm, WritesExactText) {
    TempDir dir;
    const std::string line32 =
        "\"\\x00\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08\\x09\\x0A\\x0B\\x0C\\x0D\\x0E\\x0F"
        "\\x10\\x11\\x12\\x13\\x14\\x15\\x16\\x17\\x18\\x19\\x1A\\x1B\\x1C\\x1D\\x1E\\x1F\"";
    const struct {
        std::string input;
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {
        {"", {}, Push + "unsigned char\tx[]=\r\n\"\";\r\n" + Pop},
        // Printable bytes, a backslash, a quote, "??=" and a digit after an escape: escapes all.
        {"a\\\"?\?=1",
         {},
         Push + "unsigned char\tx[]=\r\n\"\\x61\\x5C\\x22\\x3F\\x3F\\x3D\\x31\";\r\n" + Pop},
        {Sequence(32), {}, Push + "unsigned char\tx[]=\r\n" + line32 + ";\r\n" + Pop},
        {Sequence(33),
         {"--width", "1"},
         Push + "unsigned char\tx[]=\r\n" + line32 + "\r\n\"\\x20\";\r\n" + Pop},
        {"\xFF",
         {"--const", "--line-ends", "lf"},
         "#pragma GCC diagnostic push\n#pragma GCC diagnostic ignored \"-Woverlength-strings\"\n"
         "#ifdef __cplusplus\nextern \"C\" const unsigned char\tx[];\n#else\nextern const unsigned "
         "char\tx[];\n"
         "#endif\nconst unsigned char\tx[]=\n\"\\xFF\";\n#pragma GCC diagnostic pop\n"},
        // The array's options on the definition; the literal's zero is already the zero byte.
        {"\xFF",
         {"--char", "--static", "--zero-terminated"},
         Push + "static char\tx[]=\r\n\"\\xFF\";\r\n" + Pop},
        {"\xFF",
         {"--align", "16", "--char", "--const"},
         Push +
             "#ifdef __cplusplus\r\nextern \"C\" const char\tx[];\r\n#else\r\nextern const char\tx[];\r\n"
             "#endif\r\n#ifdef __cplusplus\r\nalignas(16) const char\tx[]=\r\n#else\r\n"
             "_Alignas(16) const char\tx[]=\r\n#endif\r\n\"\\xFF\";\r\n" +
             Pop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        WriteFile(dir / "in.bin", c.input);
        std::vector<std::string> args = {"--form", "string", "--name", "x", dir / "in.bin", "-"};
        args.insert(args.begin(), c.options.begin(), c.options.end());
        const CliRun run = RunCli(dir, args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.expected);
    }
    // The header declares the literal's zero too.
    WriteFile(dir / "in.bin", "abc");
    const CliRun run =
        RunCli(dir, {"--form", "string", "--header", dir / "x.h", dir / "in.bin", dir / "x.C"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        ReadFile(dir / "x.h"),
        "#ifndef TABULIX_x_H\r\n#define TABULIX_x_H\r\n#define X_SIZE 3\r\n#ifdef __cplusplus\r\n"
        "extern \"C\" {\r\n#endif\r\nextern unsigned char\tx[X_SIZE + 1];\r\n#ifdef __cplusplus\r\n}\r\n"
        "#endif\r\n#endif\r\n");
}

TEST(StringForm, OtherWidthsAndFormsAreUsageErrors) {
    TempDir dir;
    WriteFile(dir / "in.bin", "abc");
    WriteFile(dir / "x.C", "old");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--form", "string", "-w", "4"},
         "--form string writes one byte to an element: --width must be 1, not 4"},
        {{"--width=2", "--form=string"},
         "--form string writes one byte to an element: --width must be 1, not 2"},
        {{"--form", "strings"}, "form must be array or string, not \"strings\""},
        {{"--check", "--form", "string"}, "--form does not go with --check"},
        {{"--form", "string", "--rows-only"},
         "--rows-only does not go with --form string: the literal needs the declaration and the pragmas "
         "around it"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {dir / "in.bin", dir / "x.C"});
        const CliRun run = RunCli(dir, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(ReadFile(dir / "x.C"), "old");
    // --form array is the default spelled out: the same text.
    ASSERT_EQ(RunCli(dir, {"--form", "array", "-n", "x", dir / "in.bin", dir / "a.C"}).status, 0);
    ASSERT_EQ(RunCli(dir, {"-n", "x", dir / "in.bin", dir / "b.C"}).status, 0);
    EXPECT_EQ(ReadFile(dir / "a.C"), ReadFile(dir / "b.C"));
}

// The texts read back: --check agrees, one changed byte or one byte more is told, --extract gives the
// bytes again.
TEST(StringForm, ReadsBackWithCheckAndExtract) {
    TempDir dir;
    for (const std::string& bytes : {std::string(), std::string(1, '\0'), Sequence(256), EveryPair()}) {
        WriteFile(dir / "in.bin", bytes);
        for (const auto& [ends, options] :
             {std::pair<const char*, std::vector<std::string>>{"crlf", {"--const"}},
              {"lf", {"--const"}},
              {"lf", {"--char", "--static", "--align", "32"}},
              {"crlf", {"--char", "--const", "--align", "8", "--zero-terminated"}}}) {
            std::vector<std::string> args = {"--form", "string", "--line-ends", ends, "--name", "x"};
            args.insert(args.end(), options.begin(), options.end());
            args.insert(args.end(), {dir / "in.bin", dir / "x.C"});
            const CliRun made = RunCli(dir, args);
            ASSERT_EQ(made.status, 0) << made.err;
            CliRun run = RunCli(dir, {"--check", dir / "in.bin", dir / "x.C"});
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            ASSERT_EQ(RunCli(dir, {"--extract", dir / "x.C", dir / "out.bin"}).status, 0);
            EXPECT_TRUE(ReadFile(dir / "out.bin") == bytes);
            WriteFile(dir / "longer.bin", bytes + "z");
            run = RunCli(dir, {"--check", dir / "longer.bin", dir / "x.C"});
            EXPECT_EQ(run.status, 1) << run.out << run.err;
            if (!bytes.empty()) {
                std::string changed = bytes;
                changed.back() = static_cast<char>(changed.back() ^ 1);
                WriteFile(dir / "changed.bin", changed);
                run = RunCli(dir, {"--check", dir / "changed.bin", dir / "x.C"});
                EXPECT_EQ(run.status, 1) << run.out << run.err;
            }
        }
    }
}

// Compiled by gcc and clang as C11 and C++17, the array in one language and its user in the same or the
// other, every byte comes back, with the literal's zero after it, in an array of one type everywhere.
TEST(StringForm, CompilesWithoutWarningsAndHoldsEveryByte) {
#ifdef _WIN32
    GTEST_SKIP() << "compiled by the build machine's gcc and clang, which a Windows program does not have";
#else
    if (std::system("command -v clang-14 >/dev/null 2>&1 && command -v clang++-14 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "clang-14 is not installed";
    TempDir dir;
    struct Variant {
        std::string name;
        std::string input;
        std::vector<std::string> options;
        bool header;
        bool constant;
    };
    // Far over C's 4095 bytes for a literal; an empty input; standard input to standard output.
    const std::vector<Variant> variants = {
        {"pairs", EveryPair() + RandomBytes(1001, 4), {"--const"}, true, true},
        {"lf", Sequence(256), {"--line-ends", "lf"}, true, false},
        {"empty", "", {"--const"}, true, true},
        {"streamed", RandomBytes(5000, 8), {}, false, false},
    };
    std::string script = "set -e\ncd '" + dir.Path().string() + "'\n";
    const std::string flags = " -Wall -Wextra -Wpedantic -Werror -c ";
    for (const Variant& v : variants) {
        WriteFile(dir / (v.name + ".bin"), v.input);
        std::vector<std::string> args = {"--form", "string", "--name", v.name};
        args.insert(args.end(), v.options.begin(), v.options.end());
        CliStreams streams;
        if (v.header) {
            args.insert(args.end(),
                        {"--header", dir / (v.name + ".h"), dir / (v.name + ".bin"), dir / (v.name + ".C")});
        } else {
            args.insert(args.end(), {"-", "-"});
            streams = FromStdin(dir / (v.name + ".bin"));
            streams.stdoutPath = dir / (v.name + ".C");
        }
        const CliRun run = RunCli(dir, args, streams);
        ASSERT_EQ(run.status, 0) << run.err;

        const std::string qualified = std::string(v.constant ? "const " : "") + "unsigned char";
        std::string user = "#include <stdio.h>\n#include <string.h>\n";
        if (v.header) {
            user += "#include \"" + v.name + ".h\"\n";
            // One size in both languages: the input's and the literal's zero.
            user += "typedef char " + v.name + "_size_checked[sizeof " + v.name +
                    " == " + std::to_string(v.input.size() + 1) + " && sizeof " + v.name +
                    " == " + "sizeof(" + qualified + "[" + std::to_string(v.input.size()) +
                    " + 1]) ? 1 : -1];\n";
        } else {
            user += "#ifdef __cplusplus\nextern \"C\"\n#else\nextern\n#endif\n" + qualified + " " + v.name +
                    "[];\n";
        }
        user +=
            "static unsigned char bytes[1 << 18];\n"
            "int main(int argc, char** argv) {\n"
            "  FILE* f = argc == 2 ? fopen(argv[1], \"rb\") : NULL;\n"
            "  if (!f) return 2;\n"
            "  size_t n = fread(bytes, 1, sizeof bytes, f);\n"
            "  fclose(f);\n"
            "  if (n != " +
            std::to_string(v.input.size()) +
            ") return 3;\n"
            "  if (memcmp(" +
            v.name +
            ", bytes, n) != 0) return 4;\n"
            "  return " +
            v.name + "[n] == 0 ? 0 : 5;\n}\n";
        WriteFile(dir / (v.name + "_user.c"), user);
        for (const auto& [cc, cxx] : {std::pair{"gcc", "g++"}, std::pair{"clang-14", "clang++-14"}}) {
            const std::string c = std::string(cc) + " -std=c11 -x c" + flags;
            const std::string cplus = std::string(cxx) + " -std=c++17 -x c++" + flags;
            const std::string tag = v.name + "_" + cc;
            script += c + v.name + ".C -o " + tag + "_array_c.o\n";
            script += cplus + v.name + ".C -o " + tag + "_array_cxx.o\n";
            script += c + v.name + "_user.c -o " + tag + "_user_c.o\n";
            script += cplus + v.name + "_user.c -o " + tag + "_user_cxx.o\n";
            for (const std::string array : {"c", "cxx"}) {
                for (const std::string userLanguage : {"c", "cxx"}) {
                    const std::string program = tag + "_" + array + "_" + userLanguage;
                    script += std::string(cxx) + " -o " + program + " " + tag + "_array_" + array + ".o " +
                              tag + "_user_" + userLanguage + ".o\n";
                    script += "./" + program + " " + v.name + ".bin || { echo \"" + program +
                              " failed: $?\"; exit 1; }\n";
                }
            }
        }
    }
    WriteFile(dir / "build.sh", script);
    const std::string command = "sh '" + (dir / "build.sh") + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << script;
#endif
}

}  // namespace
}  // namespace tabulix::test
