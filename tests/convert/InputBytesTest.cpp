// Reading the input whole: every byte in place and three zeros after, also when the file ends before the
// size it had when opened or holds more; a failed read is told as such and leaves nothing open. Read as
// the text is written, the same text or the same failure.

#include <gtest/gtest.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ExpectError.h"
#include "TempDir.h"
#include "convert/Errors.h"
#include "convert/files/ByteSource.h"
#include "convert/files/InputBytes.h"
#include "convert/files/TextOutputFile.h"
#include "convert/format/ArrayWriter.h"
#include "convert/format/RowFormat.h"

namespace tabulix::test {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const InputBytes& input) {
    return {reinterpret_cast<const char*>(input.Data()), static_cast<std::size_t>(input.Size())};
}

void ExpectThreeZerosAfter(const InputBytes& input) {
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(input.Data()[input.Size() + i], 0) << i;
}

class WholeRead : public testing::TestWithParam<std::size_t> {};

TEST_P(WholeRead, HoldsEveryByteInPlaceAndThreeZerosAfter) {
    TempDir dir;
    const std::string bytes = RandomBytes(GetParam(), 7);
    WriteFile(dir / "in.bin", bytes);
    const InputBytes input = ReadWholeFile(dir / "in.bin");
    EXPECT_TRUE(Bytes(input) == bytes);
    ExpectThreeZerosAfter(input);
}

INSTANTIATE_TEST_SUITE_P(, WholeRead, testing::Values(0, 1, 4095, (5 << 20) + 1));

// A stand-in for read(2) that behaves as a file no test can make: interrupted once, short calls, and at
// a given offset either the end (a file that announced more than it holds) or a failure.
struct ReadScript {
    off_t stopAt = 0;
    int failWith = 0;  // 0: the file ends there
    bool interrupted = false;
};
ReadScript script;

// The failure a scripted read gives, in each system's terms (a read's failure on Windows is told by
// GetLastError, and no read is interrupted there), and what the core makes of it.
#ifdef _WIN32
constexpr int ReadFailure = ERROR_IO_DEVICE;
constexpr int ReadFailureCode = ERROR_IO_DEVICE;
#else
constexpr int ReadFailure = EIO;
constexpr int ReadFailureCode = CodeUnmappedBase + EIO;
#endif

ssize_t ScriptedRead(int fd, void* buffer, std::size_t size) {
#ifndef _WIN32
    if (!script.interrupted) {
        script.interrupted = true;
        errno = EINTR;
        return -1;
    }
#endif
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= script.stopAt) {
        if (script.failWith == 0)
            return 0;
#ifdef _WIN32
        ::SetLastError(static_cast<DWORD>(script.failWith));
#else
        errno = script.failWith;
#endif
        return -1;
    }
    // Calls that give less than asked, and never cross the stop.
    return ::read(fd, buffer,
                  std::min<std::size_t>({size, 100'003, static_cast<std::size_t>(script.stopAt - at)}));
}

struct StopCase {
    const char* name;
    std::size_t stopAt;
    int failWith;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

// The bytes of one output buffer of text at width 1: the stops fall within the first and after several
// (and, read as the text is written, after the first piece).
constexpr std::size_t ChunkBytes =
    TextOutputFile::BufferSize / FullRowChars(ElementWidth::One) * ElementsPerRow;

class ScriptedInput : public testing::TestWithParam<StopCase> {};

TEST_P(ScriptedInput, EndsEarlyWithTheTextOfTheBytesReadOrFailsLeavingNothingOpen) {
    const StopCase& c = GetParam();
    TempDir dir;
    const std::string bytes = RandomBytes(c.stopAt + 100'000, 3);
    WriteFile(dir / "in.bin", bytes);
    const std::size_t descriptors = OpenDescriptors();
    // The text of a file holding only the bytes read, at widths 1 and 4.
    const std::string read = bytes.substr(0, c.stopAt);
    WriteFile(dir / "short.bin", read);
    fs::create_directory(dir / "job");
    const auto expectJobText = [&](const std::function<void(TextOutputFile&, ElementWidth)>& write) {
        for (const ElementWidth width : {ElementWidth::One, ElementWidth::Four}) {
            SCOPED_TRACE(Bytes(width));
            Convert(dir / "short.bin", dir / "job/t.C", Bytes(width));
            TextOutputFile out(dir / "t.C");
            write(out, width);
            out.Close();
            EXPECT_TRUE(ReadFile(dir / "t.C") == ReadFile(dir / "job/t.C"));
        }
    };
    const auto expectFailure = [&](const std::function<void()>& job) {
        ExpectInOutError(job, ReadFailureCode, "I/O ｴﾗｰ (" + std::to_string(ReadFailureCode) + ")",
                         c.failWith);
        EXPECT_EQ(OpenDescriptors(), descriptors);
    };

    // Read whole, as the window reads.
    script = ReadScript{.stopAt = static_cast<off_t>(c.stopAt), .failWith = c.failWith};
    if (c.failWith != 0) {
        expectFailure([&] { ReadWholeFile(dir / "in.bin", ScriptedRead); });
    } else {
        const InputBytes input = ReadWholeFile(dir / "in.bin", ScriptedRead);
        EXPECT_EQ(OpenDescriptors(), descriptors);
        EXPECT_TRUE(Bytes(input) == read);
        ExpectThreeZerosAfter(input);
        expectJobText([&](TextOutputFile& out, ElementWidth width) {
            WriteArraySource(out, input.Data(), input.Size(), width, "t");
        });
    }

    // Read as the text is written, as the command line reads: the same text, or the same failure.
    const auto streamed = [&](TextOutputFile& out, ElementWidth width) {
        script = ReadScript{.stopAt = static_cast<off_t>(c.stopAt), .failWith = c.failWith};
        StreamedInput input(InputFile(dir / "in.bin", InputKinds::Any, ScriptedRead));
        EXPECT_EQ(WriteArraySource(out, input, width, "t"), c.stopAt);
        EXPECT_EQ(OpenDescriptors(), descriptors + 1);  // the input was closed as it ended
    };
    if (c.failWith != 0) {
        expectFailure([&] {
            TextOutputFile out(dir / "t.C");
            streamed(out, ElementWidth::One);
        });
    } else {
        expectJobText(streamed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    , ScriptedInput,
    testing::Values(StopCase{"EndsWithinTheFirstChunk", 1001, 0},
                    StopCase{"EndsAfterSeveralChunks", 3 * ChunkBytes + 5, 0},
                    StopCase{"FailsWithinTheFirstChunk", 1001, ReadFailure},
                    StopCase{"FailsAfterSeveralChunks", 3 * ChunkBytes + 5, ReadFailure}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// A file that grows while it is read: once the size it had when opened has been read, more is added.
std::string growing;
std::string added;

ssize_t GrowingRead(int fd, void* buffer, std::size_t size) {
    if (!added.empty() && ::lseek(fd, 0, SEEK_CUR) >= static_cast<off_t>(fs::file_size(growing))) {
        std::ofstream(growing, std::ios::binary | std::ios::app) << added;
        added.clear();
    }
    return ::read(fd, buffer, size);
}

TEST(ReadToTheEnd, PastTheSizeAnnounced) {
    TempDir dir;
    growing = dir / "in.bin";
    const std::string before = RandomBytes(100'000, 5), more = RandomBytes(300'000, 6);
    WriteFile(growing, before);
    added = more;
    const InputBytes grown = ReadWholeFile(growing, GrowingRead);
    EXPECT_TRUE(Bytes(grown) == before + more);
    ExpectThreeZerosAfter(grown);

    // A kernel file announces no size at all.
    const std::string kernelFile = "/proc/version";
    if (!fs::exists(kernelFile))
        GTEST_SKIP() << kernelFile << " is missing here";
    const InputBytes text = ReadWholeFile(kernelFile);
    EXPECT_EQ(fs::file_size(kernelFile), 0u);
    EXPECT_EQ(Bytes(text), ReadFile(kernelFile));
}

}  // namespace
}  // namespace tabulix::test
