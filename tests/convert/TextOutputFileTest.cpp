// The output file's contract: the text arrives whole and in order whatever the sizes of the pieces it is
// written in, and after a failed write the file holds exactly the whole 128-byte blocks that reached it.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <algorithm>
#include <csignal>
#include <functional>
#include <span>
#include <string>
#include <vector>

#ifndef _WIN32
#include "SizeLimit.h"
#endif
#include "TempDir.h"
#include "convert/Errors.h"
#include "convert/files/TextOutputFile.h"

namespace tabulix::test {
namespace {

constexpr std::size_t Buffer = TextOutputFile::BufferSize;

struct PiecesCase {
    const char* name;
    std::vector<std::size_t> pieces;  // sizes, written in this order
};

void PrintTo(const PiecesCase& c, std::ostream* os) {
    *os << c.name;
}

// Writes text to path in pieces of the given sizes (the last one takes the rest) and closes it. Every
// second piece that fits the room the file offers is made there, as the formatter makes its rows.
void WritePieces(const std::string& path, const std::string& text, const std::vector<std::size_t>& pieces) {
    TextOutputFile out(path);
    std::size_t at = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::size_t size = i + 1 < pieces.size() ? pieces[i] : text.size() - at;
        if (const std::span<char> room = out.Room(); i % 2 == 1 && size <= room.size()) {
            EXPECT_GE(room.size(), TextOutputFile::MinRoom);
            std::copy_n(text.data() + at, size, room.data());
            out.Wrote(size);
        } else {
            out.Write(text.data() + at, size);
        }
        at += size;
    }
    out.Close();
}

const PiecesCase Cases[] = {
    {"OnePiece", {3 * Buffer + 77}},
    {"SmallPiecesAcrossTheBuffer", std::vector<std::size_t>(Buffer / 37 + 500, 37)},
    {"SmallThenLargeFillingTheBufferExactly", {5, Buffer - 5, 1, 2 * Buffer, 0}},
    {"LargePiecesOffBlocks", {Buffer + 1, Buffer - 1, 129, Buffer + 127, 0}},
    {"PiecesMadeInPlaceAcrossTheBuffer",
     std::vector<std::size_t>(Buffer / TextOutputFile::MinRoom * 3, TextOutputFile::MinRoom - 1)},
    {"TailUnderOneBlock", {100}},
};

class OutputPieces : public testing::TestWithParam<PiecesCase> {};

TEST_P(OutputPieces, ArriveWholeAndInOrder) {
    const PiecesCase& c = GetParam();
    std::size_t total = 0;
    for (const std::size_t size : c.pieces)
        total += size;
    if (c.pieces.back() == 0)
        total += 1000;  // the last piece is the rest
    TempDir dir;
    const std::string text = RandomBytes(total, 11);
    WritePieces(dir / "out.txt", text, c.pieces);
    EXPECT_TRUE(ReadFile(dir / "out.txt") == text);
}

INSTANTIATE_TEST_SUITE_P(, OutputPieces, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<PiecesCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(OutputFailure, KeepsTheWholeBlocksThatReachedTheFile) {
#ifdef _WIN32
    GTEST_SKIP() << "a process's file size limit (RLIMIT_FSIZE) is POSIX's";
#else
    struct LimitCase {
        const char* name;
        std::vector<std::size_t> pieces;
        rlim_t limit;
    };
    const LimitCase cases[] = {
        // Each call carries many blocks; the limit cuts into one of them, or falls between two calls.
        {"InsideTheSecondCall", {Buffer + 300, 2 * Buffer, 0}, Buffer + 1000},
        {"AtTheEndOfACall", {Buffer, Buffer, Buffer, 0}, 2 * Buffer},
        {"InsideOneLargePiece", {4 * Buffer + 50}, 3 * Buffer + 64},
        {"InsideTheTailWrittenOnClose", {Buffer + 900}, Buffer + 500},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string text = RandomBytes(4 * Buffer + 50, 5);
        const std::string path = dir / "out.txt";
        EXPECT_EQ(RunUnderSizeLimit(c.limit, [&] { WritePieces(path, text, c.pieces); }), 101);
        const std::size_t kept = c.limit / 128 * 128;
        const std::string got = ReadFile(path);
        EXPECT_EQ(got.size(), kept);
        EXPECT_TRUE(got == text.substr(0, kept));
    }
#endif
}

// A conversion whose text spans many chunks stops at the failed write, its formatting thread with it,
// and leaves the whole blocks before it.
TEST(OutputFailure, LargeConversionKeepsWholeBlocks) {
#ifdef _WIN32
    GTEST_SKIP() << "a process's file size limit (RLIMIT_FSIZE) is POSIX's";
#else
    TempDir dir;
    WriteFile(dir / "in.bin", RandomBytes(2'000'000, 9));
    std::filesystem::create_directory(dir / "full");
    std::filesystem::create_directory(dir / "cut");
    Convert(dir / "in.bin", dir / "full/out.C", 1);
    const std::string full = ReadFile(dir / "full/out.C");
    ASSERT_GT(full.size(), 5 * Buffer);
    const rlim_t limit = 3 * Buffer + 1000;
    EXPECT_EQ(RunUnderSizeLimit(limit, [&] { Convert(dir / "in.bin", dir / "cut/out.C", 1); }), 101);
    EXPECT_TRUE(ReadFile(dir / "cut/out.C") == full.substr(0, limit / 128 * 128));
#endif
}

TEST(OutputFailure, AWriteCutShortByTheSizeLimitFailsWithoutTryingAgain) {
#ifdef _WIN32
    GTEST_SKIP() << "a process's file size limit (RLIMIT_FSIZE) and SIGXFSZ are POSIX's";
#else
    // A program that leaves SIGXFSZ alone (the window does) must not write again once the limit has cut
    // a write short: that write would end the process instead of reporting the full disk.
    TempDir dir;
    const std::string text = RandomBytes(3 * Buffer, 6);
    const std::string path = dir / "out.txt";
    EXPECT_EQ(RunUnderSizeLimit(
                  Buffer + 1000,
                  [&] {
                      WritePieces(path, text, {Buffer + 300, 0});
                  },
                  false),
              101);
    EXPECT_EQ(ReadFile(path).size(), (Buffer + 1000) / 128 * 128);
#endif
}

}  // namespace
}  // namespace tabulix::test
