// The generated source, compiled by the system's C compiler, holds exactly the input's bytes.

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

#include "TempDir.h"

namespace tabulix::test {
namespace {

TEST(RoundTrip, CompiledArraysHoldTheInputBytes) {
#ifdef _WIN32
    GTEST_SKIP() << "compiled by the build machine's C compiler (cc), which a Windows program does not have";
#else
    // The driver dumps elements as they lie in memory, so on a big-endian machine the two- and
    // four-byte arrays would come out with swapped bytes.
    static_assert(std::endian::native == std::endian::little, "the check reads elements as stored bytes");
    TempDir dir;
    // Row ends, odd tails, and a size spanning many write buffers and staging refills.
    const std::vector<std::string> inputs = {
        "\x80", "abc", "abcde", Sequence(33), RandomBytes(100003, 1), std::string(300, '\xFF')};
    struct Array {
        std::string name;
        std::string expected;  // the input, padded with zeros to whole elements
    };
    std::vector<Array> arrays;
    std::string driver = "#include <stdio.h>\n";
    for (const int width : {1, 2, 4}) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            // Serves as file stem, array identifier and output name. The leading letter makes it
            // valid C, and width plus index keep it unique, as all arrays land in one translation
            // unit.
            const std::string name = "w" + std::to_string(width) + "_" + std::to_string(i);
            WriteFile(dir / (name + ".bin"), inputs[i]);
            Convert(dir / (name + ".bin"), dir / (name + ".c"), width);
            std::string expected = inputs[i];
            // Rounds up to whole elements: five bytes at width 4 give (5 + 3) / 4 * 4 = 8, so
            // three zeros are added.
            expected.resize((expected.size() + width - 1) / width * width, '\0');
            arrays.push_back({name, expected});
            driver += "#include \"" + name + ".c\"\n";
        }
    }
    driver += "int main(void) {\n";
    for (const auto& a : arrays) {
        // sizeof covers the entire array, so a missing or surplus element changes the length of
        // the .out file and fails the comparison.
        driver += "  { FILE* f = fopen(\"" + a.name + ".out\", \"wb\"); fwrite(" + a.name + ", 1, sizeof " +
                  a.name + ", f); if (fclose(f)) return 1; }\n";
    }
    driver += "  return 0;\n}\n";
    WriteFile(dir / "driver.c", driver);

    // Changing folder first lets the relative includes and .out files resolve inside the temporary
    // folder. With -Werror, a mere warning about the generated text also fails the test.
    const std::string commands =
        "cd '" + dir.Path().string() +
        "' && cc -std=c11 -pedantic-errors -Wall -Werror -o driver driver.c && ./driver";
    // Stops here on failure, since the .out files read below may not exist.
    ASSERT_EQ(std::system(commands.c_str()), 0) << commands;
    for (const auto& a : arrays) {
        SCOPED_TRACE(a.name);
        EXPECT_TRUE(ReadFile(dir / (a.name + ".out")) == a.expected);
    }
#endif
}

}  // namespace
}  // namespace tabulix::test
