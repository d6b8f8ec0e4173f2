// --const and --header output compiled as C and as C++ without a warning, and linked from a file of the
// other language or the same, which checks the bytes and the element count at run time.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RunCli.h"

namespace tabulix::test {
namespace {

struct Variant {
    const char* name;
    int width;
    bool constant;
    bool header;
};

// The using file: reads the input and compares it with the array's elements, least significant byte
// first; with a header it checks the element count too. Without one it declares the array itself, with
// the C linkage the source gives it.
[[maybe_unused]] std::string Checker(const Variant& v, const std::string& type) {
    const std::string qualified = (v.constant ? "const " : "") + type;
    std::string text = "#include <stdio.h>\n";
    if (v.header)
        text += std::string("#include \"") + v.name + ".h\"\n";
    else
        text +=
            "#ifdef __cplusplus\nextern \"C\"\n#else\nextern\n#endif\n" + qualified + " " + v.name + "[];\n";
    text +=
        "int main(int argc, char** argv) {\n"
        "  unsigned char bytes[4096];\n"
        "  FILE* f = argc == 2 ? fopen(argv[1], \"rb\") : NULL;\n"
        "  if (!f) return 2;\n"
        "  size_t n = fread(bytes, 1, sizeof bytes, f);\n"
        "  fclose(f);\n"
        "  const size_t w = " +
        std::to_string(v.width) + ";\n";
    if (v.header)
        text += std::string("  if (sizeof ") + v.name + " / sizeof " + v.name +
                "[0] != (n + w - 1) / w) return 3;\n";
    text +=
        "  for (size_t i = 0; i < n; ++i)\n"
        "    if (((" +
        std::string(v.name) +
        "[i / w] >> (8 * (i % w))) & 0xFFu) != bytes[i]) return 4;\n"
        "  return 0;\n}\n";
    return text;
}

TEST(Linkage, ConstAndHeaderOutputLinksFromCAndCxx) {
#ifdef _WIN32
    GTEST_SKIP() << "compiled by the build machine's C compiler (cc), which a Windows program does not have";
#else
    TempDir dir;
    // Odd sizes leave partial last elements; the bytes cover every value.
    WriteFile(dir / "in.bin", RandomBytes(1001, 9) + Sequence(256));
    const std::vector<Variant> variants = {
        {"both", 1, true, true}, {"const_only", 4, true, false}, {"header_only", 2, false, true}};
    const char* const types[] = {"", "unsigned char", "unsigned short", "", "unsigned int"};
    std::string script = "set -e\ncd '" + dir.Path().string() + "'\n";
    const std::string flags = " -Wall -Wextra -Werror -pedantic-errors -c ";
    for (const Variant& v : variants) {
        std::vector<std::string> args = {"-w",   std::to_string(v.width), "-n",
                                         v.name, dir / "in.bin",          dir / (std::string(v.name) + ".C")};
        if (v.constant)
            args.insert(args.begin(), "--const");
        if (v.header)
            args.insert(args.begin(), {"--header", dir / (std::string(v.name) + ".h")});
        const CliRun run = RunCli(dir, args);
        ASSERT_EQ(run.status, 0) << run.err;
        WriteFile(dir / (std::string(v.name) + "_check.c"), Checker(v, types[v.width]));
        // ".C" is C++ to gcc and g++ alike; "-x c" makes it C.
        for (const std::string array : {"c", "cxx"}) {
            for (const std::string user : {"c", "cxx"}) {
                const std::string program = std::string(v.name) + "_" + array + "_" + user;
                script += (array == "c" ? "gcc -std=c11 -x c" : "g++ -std=c++17") + flags + v.name +
                          ".C -o " + program + "_array.o\n";
                script += (user == "c" ? "gcc -std=c11 -x c" : "g++ -std=c++17 -x c++") + flags + v.name +
                          "_check.c -o " + program + "_check.o\n";
                script += "g++ -o " + program + " " + program + "_array.o " + program + "_check.o\n";
                script += "./" + program + " in.bin || { echo \"" + program + " failed: $?\"; exit 1; }\n";
            }
        }
    }
    WriteFile(dir / "build.sh", script);
    const std::string command = "sh '" + (dir / "build.sh") + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << script;
#endif
}

// Writes arrays a1 to a9 of 1 to 9 bytes at width w, each with its header, in dir.
[[maybe_unused]] void WriteSizedArrays(const TempDir& dir, int w) {
    for (int n = 1; n <= 9; ++n) {
        const std::string name = "a" + std::to_string(n);
        WriteFile(dir / (name + ".bin"), Sequence(n));
        const CliRun run = RunCli(dir, {"-w", std::to_string(w), "--header", dir / (name + ".h"),
                                        dir / (name + ".bin"), dir / (name + ".C")});
        ASSERT_EQ(run.status, 0) << run.err;
    }
}

// The header's byte size is a constant of C and C++ alike, usable in #if and in constant expressions,
// and the element count stays as it was.
TEST(Linkage, TheHeaderGivesTheInputsSizeInBytes) {
#ifdef _WIN32
    GTEST_SKIP() << "compiled by the build machine's C compiler (cc), which a Windows program does not have";
#else
    std::string script = "set -e\n";
    std::vector<std::unique_ptr<TempDir> > dirs;
    for (const int w : {1, 2, 4}) {
        const TempDir& dir = *dirs.emplace_back(std::make_unique<TempDir>());
        WriteSizedArrays(dir, w);
        std::string check;
        for (int n = 1; n <= 9; ++n) {
            const std::string name = "a" + std::to_string(n), size = "A" + std::to_string(n) + "_SIZE";
            const std::string count = std::to_string((n + w - 1) / w);
            check += "#include \"" + name + ".h\"\n#if " + size + " != " + std::to_string(n) +
                     "\n#error wrong size\n#endif\n" + "typedef char " + name + "_checked[" + size +
                     " == " + std::to_string(n) + " && sizeof " + name + " / sizeof " + name +
                     "[0] == " + count + " ? 1 : -1];\n";
        }
        check += "int main(void) { return 0; }\n";
        WriteFile(dir / "check.c", check);
        const std::string sources = " check.c a1.C a2.C a3.C a4.C a5.C a6.C a7.C a8.C a9.C";
        const std::string flags = " -Wall -Wextra -Werror -pedantic-errors -Wno-unused-local-typedefs";
        script += "cd '" + dir.Path().string() + "'\n";
        script += "gcc -std=c99 -x c" + flags + sources + " -o check_c && ./check_c\n";
        script += "g++ -std=c++11 -x c++" + flags + sources + " -o check_cxx && ./check_cxx\n";
    }
    WriteFile(*dirs[0] / "build.sh", script);
    const std::string command = "sh '" + (*dirs[0] / "build.sh") + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << script;
#endif
}

// Two headers of one file name in two folders, included together: each guard is its array's.
TEST(Linkage, HeadersOfOneFileNameInTwoFoldersGoTogether) {
#ifdef _WIN32
    GTEST_SKIP() << "compiled by the build machine's C compiler (cc), which a Windows program does not have";
#else
    TempDir dir;
    WriteFile(dir / "in.bin", "abc");
    std::string check;
    for (const std::string folder : {"icons", "assets"}) {
        std::filesystem::create_directory(dir / folder);
        const std::string name = folder.substr(0, folder.size() - 1) + "_logo";
        const CliRun run = RunCli(dir, {"-w", "1", "-n", name, "--header", dir / (folder + "/logo.h"),
                                        dir / "in.bin", dir / (folder + "/logo.C")});
        ASSERT_EQ(run.status, 0) << run.err;
        check += "#include \"" + folder + "/logo.h\"\n";
    }
    check += "int main(void) { return sizeof icon_logo + sizeof asset_logo == 6 ? 0 : 1; }\n";
    WriteFile(dir / "check.c", check);
    const std::string command = "cd '" + dir.Path().string() +
                                "' && gcc -std=c99 -Wall -Werror -x c check.c icons/logo.C assets/logo.C"
                                " -o check 2>&1 && ./check";
    EXPECT_EQ(std::system(command.c_str()), 0) << check;
#endif
}

// On a target whose unsigned int has 16 bits, the header of a width-4 array stops the compilation
// with its own message, and the header of a width-1 array compiles.
TEST(Linkage, TheHeaderStopsWhereUnsignedIntIsNarrow) {
#ifdef _WIN32
    GTEST_SKIP() << "compiled by the build machine's avr-gcc, which a Windows program does not have";
#else
    if (std::system("command -v avr-gcc >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "avr-gcc (gcc-avr, avr-libc) is not installed";
    for (const int w : {4, 1}) {
        SCOPED_TRACE(w);
        TempDir dir;
        WriteSizedArrays(dir, w);
        WriteFile(dir / "check.c",
                  "#include \"a5.h\"\nunsigned long size(void) { return A5_SIZE + sizeof a5; }\n");
        const std::string command =
            "cd '" + dir.Path().string() +
            "' && avr-gcc -mmcu=atmega328p -std=c99 -Wall -Werror -c -x c check.c a5.C > out.txt 2>&1";
        const int status = std::system(command.c_str());
        const std::string out = ReadFile(dir / "out.txt");
        if (w == 4) {
            EXPECT_NE(status, 0);
            EXPECT_NE(
                out.find("error: #error \"the array a5 needs an unsigned int of 32 bits, which this target "
                         "lacks; convert it at width 1 or 2\""),
                std::string::npos)
                << out;
        } else {
            EXPECT_EQ(status, 0) << out;
        }
    }
#endif
}

}  // namespace
}  // namespace tabulix::test
