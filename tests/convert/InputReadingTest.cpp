// Reading the input on helper threads while its text is written: the bytes and the text stay exactly
// those of a plain front-to-back read, whatever the size, and a file that ends early or fails to read
// is told as such.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "KernelFiles.h"
#include "TempDir.h"
#include "convert/ArrayWriter.h"
#include "convert/Errors.h"
#include "convert/InputReading.h"
#include "convert/RuntimeFile.h"

namespace tabulix::test {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const InputBytes& input) {
    return {reinterpret_cast<const char*>(input.Data()), static_cast<std::size_t>(input.Size())};
}

// The text a conversion of these bytes must give, written from memory in one piece.
std::string TextOf(const TempDir& dir, const std::string& bytes, ElementWidth width,
                   const std::string& name) {
    const std::string path = dir / ("reference-" + name);
    TextOutputFile out(path);
    WriteArraySource(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), width, name);
    out.Close();
    std::string text = ReadFile(path);
    fs::remove(path);
    return text;
}

class WholeRead : public testing::TestWithParam<std::uint64_t> {};

// Sizes around the first pieces, the threshold for helpers and a piece's end.
TEST_P(WholeRead, HoldsEveryByteInPlaceAndThreeZerosAfter) {
    TempDir dir;
    const std::string bytes = RandomBytes(static_cast<std::size_t>(GetParam()), 7);
    WriteFile(dir / "in.bin", bytes);

    const InputBytes input = ReadWholeFile(dir / "in.bin");
    ASSERT_EQ(input.Size(), bytes.size());
    EXPECT_TRUE(Bytes(input) == bytes);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(input.Data()[bytes.size() + i], 0) << i;

    // Asking for more than the file held when opened does not wait for ever.
    InputReading reading(dir / "in.bin");
    EXPECT_TRUE(reading.AwaitBytes(bytes.size()));
    EXPECT_FALSE(reading.AwaitBytes(bytes.size() + 1));
    reading.Finish();
    EXPECT_EQ(reading.Size(), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(, WholeRead,
                         testing::Values(0, 1, InputReading::FirstPieceSize - 1,
                                         InputReading::FirstPieceSize + 1, InputReading::ThreadedFrom - 1,
                                         InputReading::ThreadedFrom + 3 * InputReading::PieceSize + 5));

// A new output is written while the input is read, an existing one after; both must give the same text.
TEST(ConvertWhileReading, LargeInputGivesTheSameTextToANewAndAnOldOutput) {
    TempDir dir;
    const std::string bytes = RandomBytes(InputReading::ThreadedFrom + InputReading::PieceSize + 7, 3);
    WriteFile(dir / "in.bin", bytes);
    fs::create_directory(dir / "old");
    WriteFile(dir / "old/big.C", "old text");
    for (const ElementWidth width : {1, 4}) {
        SCOPED_TRACE(width);
        const std::string expected = TextOf(dir, bytes, width, "big");
        fs::remove(dir / "big.C");
        Convert(dir / "in.bin", dir / "big.C", width);
        EXPECT_TRUE(ReadFile(dir / "big.C") == expected);
        Convert(dir / "in.bin", dir / "old/big.C", width);
        EXPECT_TRUE(ReadFile(dir / "old/big.C") == expected);
    }
}

// The writing threads take the chunks in turns. The first chunk asked for fails, late: by then the other
// thread has formatted its chunk and sleeps until its turn. It must stop too, not wait for ever.
TEST(ConvertWhileReading, AFailureInOneChunkStopsTheThreadWaitingForTheNext) {
    TempDir dir;
    const std::string bytes(3 << 20, '\x5A');  // about eight chunks of text at width 1
    struct Stop {};
    std::promise<bool> stopped;
    std::future<bool> outcome = stopped.get_future();
    std::thread([&dir, &bytes, &stopped] {
        TextOutputFile out(dir / "out.C");
        std::atomic<bool> first = true;  // both threads ask
        try {
            WriteArraySource(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 1,
                             "out", {}, [&first](std::uint64_t) {
                                 if (first.exchange(false)) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(200));
                                     throw Stop{};
                                 }
                             });
            stopped.set_value(false);
        } catch (const Stop&) {
            stopped.set_value(true);
        }
    }).detach();
    if (outcome.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the writing did not stop";
        std::_Exit(1);  // a thread is stuck inside; nothing else can be trusted
    }
    EXPECT_TRUE(outcome.get());
}

TEST(ConvertWhileReading, AnInputThatEndsEarlyIsWrittenForTheBytesItGave) {
    const std::optional<std::string> shortFile = FileThatEndsEarly();
    if (!shortFile)
        GTEST_SKIP() << "no kernel file here announces more than it holds";
    TempDir dir;
    const std::string bytes = ReadFile(*shortFile);
    fs::create_directory(dir / "old");
    WriteFile(dir / "old/k.C", "old text");

    const InputBytes input = ReadWholeFile(*shortFile);
    EXPECT_EQ(Bytes(input), bytes);
    // The new file was written while reading, so its first text was taken back; the old one after.
    Convert(*shortFile, dir / "k.C", 2);
    EXPECT_EQ(ReadFile(dir / "k.C"), TextOf(dir, bytes, 2, "k"));
    Convert(*shortFile, dir / "old/k.C", 2);
    EXPECT_EQ(ReadFile(dir / "old/k.C"), TextOf(dir, bytes, 2, "k"));
}

TEST(ConvertWhileReading, AFailedReadLeavesNoNewOutputAndAnOldOneAsItWas) {
    const std::optional<std::string> failing = FileThatFailsToRead();
    if (!failing)
        GTEST_SKIP() << "no kernel file here fails to read";
    TempDir dir;
    WriteFile(dir / "old.C", "old text");
    for (const char* name : {"new.C", "old.C"}) {
        SCOPED_TRACE(name);
        try {
            Convert(*failing, dir / name, 1);
            ADD_FAILURE() << "no failure";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Code(), 1000 + EIO);
        }
    }
    EXPECT_FALSE(fs::exists(dir / "new.C"));
    EXPECT_EQ(ReadFile(dir / "old.C"), "old text");
}

}  // namespace
}  // namespace tabulix::test
