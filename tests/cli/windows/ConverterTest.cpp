// tabulix-convert.exe seen from outside, as a shell runs it: every byte of the input, drive paths with
// "\", a name in any language, an input another program holds open, the header's identity, a failed
// replacement leaving no temporary file, an unchanged output left untouched, runs at once taking turns, an
// input over 2 GiB, and the exit statuses.

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <winioctl.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "WindowsChild.h"
#include "convert/files/TextOutputFile.h"
#include "convert/files/windows/WideText.h"
#include "convert/format/ArrayWriter.h"

namespace tabulix::test {
namespace {

ChildResult Convert(const std::wstring& arguments, const std::string& input = {}) {
    return RunChild(L"\"" + ConverterPath() + L"\" " + arguments, input);
}

std::wstring Quoted(const std::filesystem::path& path) {
    return L"\"" + path.wstring() + L"\"";
}

// The text the core writes for these bytes at the converter's default width, as the Linux build writes it.
std::string CoreText(const std::string& bytes, const TempDir& dir) {
    const std::filesystem::path path = dir.Path() / L"expected";
    TextOutputFile out(Utf8FromWide(path.wstring()));
    WriteArraySource(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                     ElementWidth::Four, "out");
    out.Close();
    std::string text = ReadFile(path);
    std::filesystem::remove(path);
    return text;
}

TEST(WindowsConverter, ConvertsEveryByteOfANameInAnyLanguageOnADrivePath) {
    TempDir dir;
    std::string bytes = "a\r\nb\x1A\r\n\n\r";
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    const std::filesystem::path input = dir / L"\u30C7\u30FC\u30BF \U0001D11E.bin";
    WriteFile(input, bytes);
    ASSERT_EQ(dir.Path().wstring().substr(1, 2), L":\\");
    const ChildResult run = Convert(Quoted(input) + L" " + Quoted(dir / L"out.C"));
    EXPECT_EQ(run.status, 0u) << run.err;
    const std::string expected = CoreText(bytes, dir);
    EXPECT_EQ(ReadFile(dir / L"out.C"), expected);
    // Standard input and output are binary too.
    const ChildResult piped = Convert(L"--name out -", bytes);
    EXPECT_EQ(piped.status, 0u) << piped.err;
    EXPECT_EQ(piped.out, expected);
}

TEST(WindowsConverter, AnInputAnotherProgramHoldsOpenIsRead) {
    TempDir dir;
    WriteFile(dir / L"in.bin", "held");
    const HANDLE writer =
        ::CreateFileW((dir / L"in.bin").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const ChildResult run = Convert(Quoted(dir / L"in.bin") + L" " + Quoted(dir / L"out.C"));
    ::CloseHandle(writer);
    EXPECT_EQ(run.status, 0u) << run.err;
    EXPECT_EQ(ReadFile(dir / L"out.C"), CoreText("held", dir));
}

// An existing header is a file of its own, not OUTPUT (the C runtime's inode is 0 for every file); the
// input named again by another spelling is refused.
TEST(WindowsConverter, FilesAreToldApartByWhatTheyAreNotByTheirSpelling) {
    TempDir dir;
    WriteFile(dir / L"in.bin", "x");
    WriteFile(dir / L"out.h", "old header");
    const ChildResult run = Convert(Quoted(dir / L"in.bin") + L" " + Quoted(dir / L"out.C") + L" --header " +
                                    Quoted(dir / L"out.h"));
    EXPECT_EQ(run.status, 0u) << run.err;
    EXPECT_NE(ReadFile(dir / L"out.h"), "old header");
    std::wstring other = (dir / L"IN.BIN").wstring();
    for (wchar_t& c : other)
        if (c == L'\\')
            c = L'/';
    const ChildResult same = Convert(Quoted(dir / L"in.bin") + L" \"" + other + L"\"");
    EXPECT_EQ(same.status, 2u) << same.err;
    EXPECT_EQ(ReadFile(dir / L"in.bin"), "x");
}

TEST(WindowsConverter, AFailedReplacementLeavesTheFolderAsItWas) {
    TempDir dir;
    WriteFile(dir / L"in.bin", "x");
    WriteFile(dir / L"out.C", "kept");
    ASSERT_TRUE(::SetFileAttributesW((dir / L"out.C").c_str(), FILE_ATTRIBUTE_READONLY));
    const ChildResult run = Convert(Quoted(dir / L"in.bin") + L" " + Quoted(dir / L"out.C"));
    EXPECT_EQ(run.status, 1u);
    EXPECT_NE(run.err.find("out.C"), std::string::npos) << run.err;
    ::SetFileAttributesW((dir / L"out.C").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadFile(dir / L"out.C"), "kept");
    EXPECT_EQ(WideNames(dir.Path()), (std::vector<std::wstring>{L"in.bin", L"out.C"}));
    const ChildResult missing = Convert(Quoted(dir / L"none.bin") + L" " + Quoted(dir / L"none.C"));
    EXPECT_EQ(missing.status, 1u);
    EXPECT_EQ(WideNames(dir.Path()), (std::vector<std::wstring>{L"in.bin", L"out.C"}));
}

TEST(WindowsConverter, AnUnchangedOutputIsLeftUntouchedAndCheckTellsIt) {
    TempDir dir;
    WriteFile(dir / L"in.bin", "same");
    const std::wstring args = Quoted(dir / L"in.bin") + L" " + Quoted(dir / L"out.C");
    ASSERT_EQ(Convert(args).status, 0u);
    const auto before = std::filesystem::last_write_time(dir / L"out.C");
    std::filesystem::last_write_time(dir / L"out.C", before - std::chrono::hours(24));
    const auto set = std::filesystem::last_write_time(dir / L"out.C");
    ASSERT_NE(set, before);
    EXPECT_EQ(Convert(args).status, 0u);
    EXPECT_EQ(std::filesystem::last_write_time(dir / L"out.C"), set);
    EXPECT_EQ(WideNames(dir.Path()), (std::vector<std::wstring>{L"in.bin", L"out.C"}));
    EXPECT_EQ(Convert(L"--check " + args).status, 0u);
    WriteFile(dir / L"in.bin", "changed");
    EXPECT_EQ(Convert(L"--check " + args).status, 1u);
    EXPECT_EQ(Convert(L"--no-such-option " + args).status, 2u);
}

// Runs writing the same OUTPUT and header at once take turns: each round leaves one run's pair, never one
// run's header with another's array, and no temporary file.
TEST(WindowsConverter, RunsAtOnceLeaveOneRunsPair) {
    TempDir dir;
    constexpr int runs = 3;
    std::vector<std::pair<std::string, std::string>> pairs;  // each input's header and array, alone
    std::set<std::wstring> names{L"out.C", L"out.h", L"alone"};
    ::CreateDirectoryW((dir / L"alone").c_str(), nullptr);
    for (int i = 0; i < runs; ++i) {
        const std::wstring input = L"in" + std::to_wstring(i) + L".bin";
        names.insert(input);
        std::string bytes;
        for (int n = 0; n < 20000 + 4000 * i; ++n)
            bytes += static_cast<char>(n * 7 + i);
        WriteFile(dir / input, bytes);
        const ChildResult alone = Convert(L"--header " + Quoted(dir / L"alone\\out.h") + L" " +
                                          Quoted(dir / input) + L" " + Quoted(dir / L"alone\\out.C"));
        ASSERT_EQ(alone.status, 0u) << alone.err;
        pairs.emplace_back(ReadFile(dir / L"alone\\out.h"), ReadFile(dir / L"alone\\out.C"));
    }
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<Child>> children;
        // Let go together, so that their commits come close.
        for (int i = 0; i < runs; ++i)
            children.push_back(std::make_unique<Child>(
                L"\"" + ConverterPath() + L"\" --header " + Quoted(dir / L"out.h") + L" " +
                    Quoted(dir / (L"in" + std::to_wstring(i) + L".bin")) + L" " + Quoted(dir / L"out.C"),
                "", Child::Suspended));
        for (const auto& child : children)
            child->Resume();
        for (const auto& child : children) {
            const ChildResult run = child->Wait();
            ASSERT_EQ(run.status, 0u) << run.err;
        }
        const std::pair<std::string, std::string> left{ReadFile(dir / L"out.h"), ReadFile(dir / L"out.C")};
        int found = -1;
        for (int i = 0; i < runs; ++i)
            if (pairs[i] == left)
                found = i;
        ASSERT_NE(found, -1) << "a header and an array of different runs:\n" << left.first;
        const std::vector<std::wstring> leftNames = WideNames(dir.Path());
        ASSERT_EQ(std::set<std::wstring>(leftNames.begin(), leftNames.end()), names);
    }
}

// Sizes and offsets past 2 GiB must not wrap in a 32-bit call or type: a sparse input just over it, its
// first and last rows known, the rows between all zero, so the text's size follows from a small one's.
TEST(WindowsConverter, ConvertsAnInputOver2GiB) {
    TempDir dir;
    constexpr std::uint64_t size = (std::uint64_t{1} << 31) + 64;
    constexpr std::uint64_t rowBytes = 32;  // eight 4-byte elements a row
    ULARGE_INTEGER free{};
    if (!::GetDiskFreeSpaceExW(dir.Path().c_str(), &free, nullptr, nullptr) || free.QuadPart < 4 * size)
        GTEST_SKIP() << "the temporary folder's file system has no room for the 6 GiB text";
    std::string pattern;
    for (int i = 0; i < static_cast<int>(rowBytes); ++i)
        pattern += static_cast<char>(0xA0 + i);
    const std::filesystem::path input = dir / L"big.bin";
    {
        const HANDLE file = ::CreateFileW(input.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD returned = 0;
        // Where the file system cannot make it sparse, the file is written in full.
        ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        DWORD written = 0;
        LARGE_INTEGER last{};
        last.QuadPart = static_cast<LONGLONG>(size - rowBytes);
        const bool made = ::WriteFile(file, pattern.data(), rowBytes, &written, nullptr) &&
                          ::SetFilePointerEx(file, last, nullptr, FILE_BEGIN) &&
                          ::WriteFile(file, pattern.data(), rowBytes, &written, nullptr);
        ::CloseHandle(file);
        if (!made)
            GTEST_SKIP() << "the temporary folder's file system cannot hold a file over 2 GiB";
    }
    ASSERT_EQ(std::filesystem::file_size(input), size);
    const ChildResult run = Convert(Quoted(input) + L" " + Quoted(dir / L"out.C"));
    ASSERT_EQ(run.status, 0u) << run.err;

    const std::string zeros(rowBytes, '\0');
    const std::string oneRow = CoreText(zeros, dir);
    const std::string first = CoreText(pattern + zeros, dir);
    const std::string last = CoreText(zeros + pattern, dir);
    const std::size_t firstRowEnd = first.find("\r\n", first.find("\r\n") + 2) + 2;
    const std::string head = first.substr(0, firstRowEnd);
    const std::string tail = last.substr(firstRowEnd);
    const std::uint64_t expectedSize = first.size() + (size / rowBytes - 2) * (first.size() - oneRow.size());
    ASSERT_EQ(std::filesystem::file_size(dir / L"out.C"), expectedSize);
    std::ifstream out(dir / L"out.C", std::ios::binary);
    std::string gotHead(head.size(), '\0');
    std::string gotTail(tail.size(), '\0');
    out.read(gotHead.data(), static_cast<std::streamsize>(gotHead.size()));
    out.seekg(static_cast<std::streamoff>(expectedSize - tail.size()));
    out.read(gotTail.data(), static_cast<std::streamsize>(gotTail.size()));
    ASSERT_TRUE(out);
    EXPECT_EQ(gotHead, head);
    EXPECT_EQ(gotTail, tail);
}

}  // namespace
}  // namespace tabulix::test
