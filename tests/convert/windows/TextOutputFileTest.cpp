// The output file on Windows: every byte as written, names in any language, an existing file emptied
// with its attributes kept, others allowed to read it only while it is open, and the failures' codes.

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "WindowsChild.h"
#include "convert/Errors.h"
#include "convert/files/TextOutputFile.h"
#include "convert/files/windows/WideText.h"

namespace tabulix::test {
namespace {

std::string Utf8(const std::filesystem::path& path) {
    return Utf8FromWide(path.wstring());
}

// The C runtime's text mode would turn each LF into CR LF; the text is written as it is, and more than
// one buffer of it reaches the file whole.
TEST(WindowsOutputFile, WritesEveryByteToANameInAnyLanguage) {
    TempDir dir;
    std::string bytes = "a\r\nb\x1A\r\n\n\r";
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    std::string text;
    while (text.size() < TextOutputFile::BufferSize * 2 + 333)
        text += bytes;
    const std::filesystem::path path = dir / L"\u30C7\u30FC\u30BF \U0001D11E.C";
    TextOutputFile file(Utf8(path));
    file.Write(text);
    file.Close();
    EXPECT_EQ(ReadFile(path), text);
}

// An existing file is emptied, not replaced: a hidden file stays hidden (CREATE_ALWAYS would refuse it).
TEST(WindowsOutputFile, EmptiesAnExistingFileAndKeepsItsAttributes) {
    TempDir dir;
    const std::filesystem::path path = dir / L"out.C";
    WriteFile(path, std::string(10000, 'x'));
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    TextOutputFile file(Utf8(path));
    file.Write("new\n");
    file.Close();
    EXPECT_EQ(ReadFile(path), "new\n");
    EXPECT_NE(::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// While the output is open others may read it, not write it or delete it.
TEST(WindowsOutputFile, OthersMayOnlyReadItWhileItIsOpen) {
    TempDir dir;
    const std::filesystem::path path = dir / L"out.C";
    TextOutputFile file(Utf8(path));
    const auto open = [&](DWORD access, DWORD share) {
        const HANDLE h = ::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD error = h == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
        if (h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
        return error;
    };
    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    EXPECT_EQ(open(GENERIC_READ, all), 0u);
    EXPECT_EQ(open(GENERIC_WRITE, all), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(open(DELETE, all), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    file.Close();
    EXPECT_EQ(open(GENERIC_WRITE, all), 0u);
}

TEST(WindowsOutputFile, FailuresCarryTheSystemsCodes) {
    TempDir dir;
    WriteFile(dir / L"file", "x");
    const struct {
        std::filesystem::path path;
        int code;
    } cases[] = {
        {dir / L"missing" / L"out.C", CodeInvalidFileName},
        {dir / L"file" / L"out.C", CodeInvalidFileName},
        {dir.Path(), CodeAccessDenied},  // a folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.path));
        try {
            TextOutputFile file(Utf8(c.path));
            ADD_FAILURE() << "created";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Code(), c.code);
        }
    }
}

}  // namespace
}  // namespace tabulix::test
