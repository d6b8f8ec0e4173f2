// tabulix-convert.exe seen from outside, as a shell runs it: every byte of the input, drive paths with
// "\", a name in any language, an input another program holds open, the header's identity, a failed
// replacement leaving no temporary file, an unchanged output left untouched, and the exit statuses.

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "WindowsChild.h"
#include "convert/ArrayWriter.h"
#include "convert/TextOutputFile.h"
#include "convert/WideText.h"

namespace tabulix::test {
namespace {

// Builds the path from the test executable's own folder, so the result does not depend on the
// current directory. TABULIX_CONVERTER_RELATIVE is resolved against that folder, and
// lexically_normal folds any ".." in it.
std::wstring ConverterPath() {
    std::wstring self(MAX_PATH, L'\0');
    // The call returns the number of characters copied without the terminator, so this resize cuts
    // the padding off the buffer.
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return (std::filesystem::path(self).parent_path() / TABULIX_CONVERTER_RELATIVE).lexically_normal().wstring();
}

// Only the program path is quoted here. Arguments go through as written, so callers wrap their
// paths in Quoted, and input becomes the child's standard input.
ChildResult Convert(const std::wstring& arguments, const std::string& input = {}) {
    return RunChild(L"\"" + ConverterPath() + L"\" " + arguments, input);
}

std::wstring Quoted(const std::filesystem::path& path) {
    return L"\"" + path.wstring() + L"\"";
}

// Lists whatever the folder holds, so comparing the result with the expected names also exposes a
// leftover temporary file.
std::vector<std::wstring> Names(const WindowsTempDir& dir) {
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().wstring());
    return names;
}

// The text the core writes for these bytes at the converter's default width, as the Linux build writes it.
std::string CoreText(const std::string& bytes, const WindowsTempDir& dir) {
    // The scratch file sits in the test's own folder and is removed before returning, so later
    // Names checks do not see it.
    const std::filesystem::path path = dir.Path() / L"expected";
    TextOutputFile out(Utf8FromWide(path.wstring()));
    // The array name "out" has to match what the converter uses in these tests: the stem of out.C,
    // or the value given to --name.
    WriteArraySource(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), ElementWidth::Four,
                     "out");
    // Closed before reading back, so that the text is complete on disk.
    out.Close();
    std::string text = ReadBytes(path);
    std::filesystem::remove(path);
    return text;
}

TEST(WindowsConverter, ConvertsEveryByteOfANameInAnyLanguageOnADrivePath) {
    WindowsTempDir dir;
    // These nine bytes are the ones text mode would alter: CR LF folds to LF, and 0x1A can end the
    // input. The loop then adds all 256 values, giving 265 bytes.
    std::string bytes = "a\r\nb\x1A\r\n\n\r";
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    // The name has a space, which needs the quotes, and U+1D11E, which takes two UTF-16 units.
    const std::filesystem::path input = dir / L"\u30C7\u30FC\u30BF \U0001D11E.bin";
    WriteBytes(input, bytes);
    // For "C:\Temp" the two characters after the drive letter are ":\"; a network path would stop
    // the test here.
    ASSERT_EQ(dir.Path().wstring().substr(1, 2), L":\\");
    const ChildResult run = Convert(Quoted(input) + L" " + Quoted(dir / L"out.C"));
    EXPECT_EQ(run.status, 0u) << run.err;
    const std::string expected = CoreText(bytes, dir);
    EXPECT_EQ(ReadBytes(dir / L"out.C"), expected);
    // Standard input and output are binary too.
    const ChildResult piped = Convert(L"--name out -", bytes);
    EXPECT_EQ(piped.status, 0u) << piped.err;
    EXPECT_EQ(piped.out, expected);
}

TEST(WindowsConverter, AnInputAnotherProgramHoldsOpenIsRead) {
    WindowsTempDir dir;
    WriteBytes(dir / L"in.bin", "held");
    // This handle has write access, so a second open succeeds only if it shares writing too. It
    // stays open until the converter has finished.
    const HANDLE writer = ::CreateFileW((dir / L"in.bin").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const ChildResult run = Convert(Quoted(dir / L"in.bin") + L" " + Quoted(dir / L"out.C"));
    ::CloseHandle(writer);
    EXPECT_EQ(run.status, 0u) << run.err;
    EXPECT_EQ(ReadBytes(dir / L"out.C"), CoreText("held", dir));
}

// An existing header is a file of its own, not OUTPUT (the C runtime's inode is 0 for every file); the
// input named again by another spelling is refused.
TEST(WindowsConverter, FilesAreToldApartByWhatTheyAreNotByTheirSpelling) {
    WindowsTempDir dir;
    WriteBytes(dir / L"in.bin", "x");
    WriteBytes(dir / L"out.h", "old header");
    const ChildResult run = Convert(Quoted(dir / L"in.bin") + L" " + Quoted(dir / L"out.C") + L" --header " +
                                    Quoted(dir / L"out.h"));
    EXPECT_EQ(run.status, 0u) << run.err;
    EXPECT_NE(ReadBytes(dir / L"out.h"), "old header");
    // Differs in case and in slashes, as "C:\T\in.bin" against "C:/T/IN.BIN", yet Windows opens
    // the same file.
    std::wstring other = (dir / L"IN.BIN").wstring();
    for (wchar_t& c : other)
        if (c == L'\\')
            c = L'/';
    const ChildResult same = Convert(Quoted(dir / L"in.bin") + L" \"" + other + L"\"");
    EXPECT_EQ(same.status, 2u) << same.err;
    EXPECT_EQ(ReadBytes(dir / L"in.bin"), "x");
}

TEST(WindowsConverter, AFailedReplacementLeavesTheFolderAsItWas) {
    WindowsTempDir dir;
    WriteBytes(dir / L"in.bin", "x");
    WriteBytes(dir / L"out.C", "kept");
    // The read-only attribute is what makes the replacement fail; it is cleared below before the
    // contents are compared.
    ASSERT_TRUE(::SetFileAttributesW((dir / L"out.C").c_str(), FILE_ATTRIBUTE_READONLY));
    const ChildResult run = Convert(Quoted(dir / L"in.bin") + L" " + Quoted(dir / L"out.C"));
    EXPECT_EQ(run.status, 1u);
    EXPECT_NE(run.err.find("out.C"), std::string::npos) << run.err;
    ::SetFileAttributesW((dir / L"out.C").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBytes(dir / L"out.C"), "kept");
    EXPECT_EQ(Names(dir), (std::vector<std::wstring>{L"in.bin", L"out.C"}));
    const ChildResult missing = Convert(Quoted(dir / L"none.bin") + L" " + Quoted(dir / L"none.C"));
    EXPECT_EQ(missing.status, 1u);
    // A missing input must create neither none.C nor a temporary file.
    EXPECT_EQ(Names(dir), (std::vector<std::wstring>{L"in.bin", L"out.C"}));
}

TEST(WindowsConverter, AnUnchangedOutputIsLeftUntouchedAndCheckTellsIt) {
    WindowsTempDir dir;
    WriteBytes(dir / L"in.bin", "same");
    const std::wstring args = Quoted(dir / L"in.bin") + L" " + Quoted(dir / L"out.C");
    ASSERT_EQ(Convert(args).status, 0u);
    const auto before = std::filesystem::last_write_time(dir / L"out.C");
    // Moved back a day so that a rewrite would show clearly in the time, however quickly the
    // second run follows.
    std::filesystem::last_write_time(dir / L"out.C", before - std::chrono::hours(24));
    // Read back rather than computed, since the file system may round the time it stores.
    const auto set = std::filesystem::last_write_time(dir / L"out.C");
    ASSERT_NE(set, before);
    EXPECT_EQ(Convert(args).status, 0u);
    EXPECT_EQ(std::filesystem::last_write_time(dir / L"out.C"), set);
    EXPECT_EQ(Names(dir), (std::vector<std::wstring>{L"in.bin", L"out.C"}));
    EXPECT_EQ(Convert(L"--check " + args).status, 0u);
    WriteBytes(dir / L"in.bin", "changed");
    // out.C still holds the text for "same", so the check reports a difference with 1, while a bad
    // option gives 2.
    EXPECT_EQ(Convert(L"--check " + args).status, 1u);
    EXPECT_EQ(Convert(L"--no-such-option " + args).status, 2u);
}

}  // namespace
}  // namespace tabulix::test
