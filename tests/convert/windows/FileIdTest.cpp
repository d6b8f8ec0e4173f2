// Which file a path names on Windows, whatever its spelling: what keeps an output from being written over
// the input or the other output, where the C runtime's inode is 0 for every file.

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "WindowsChild.h"
#include "convert/files/windows/FileId.h"
#include "convert/files/windows/WideText.h"

namespace tabulix::test {
namespace {

std::string Utf8(const std::filesystem::path& path) {
    return Utf8FromWide(path.wstring());
}

TEST(WindowsFileId, EverySpellingOfAFileIsThatFileAndNoOther) {
    TempDir dir;
    ::CreateDirectoryW((dir / L"sub").c_str(), nullptr);
    WriteFile(dir / L"sub\\a.h", "same bytes");
    WriteFile(dir / L"sub\\b.h", "same bytes");
    ASSERT_TRUE(::CreateHardLinkW((dir / L"link.h").c_str(), (dir / L"sub\\a.h").c_str(), nullptr));
    const std::string a = Utf8(dir / L"sub\\a.h");
    const auto id = FileIdOfPath(a);
    ASSERT_TRUE(id);
    EXPECT_TRUE(id->regular);
    std::string forward = a;
    for (char& c : forward)
        if (c == '\\')
            c = '/';
    std::string upper = a;
    upper.replace(upper.size() - 3, 3, "A.H");
    for (const std::string& same :
         {forward, upper, Utf8(dir / L"sub\\..\\sub\\a.h"), Utf8(dir / L"link.h")}) {
        SCOPED_TRACE(same);
        EXPECT_EQ(FileIdOfPath(same), id);
    }
    EXPECT_NE(FileIdOfPath(Utf8(dir / L"sub\\b.h")), id);
    EXPECT_EQ(FileIdOfPath(Utf8(dir / L"none.h")), std::nullopt);
    const auto folder = FileIdOfPath(Utf8(dir / L"sub"));
    ASSERT_TRUE(folder);
    EXPECT_FALSE(folder->regular);
    EXPECT_NE(folder, id);
}

// A file another program holds open without sharing is still told apart, and an open handle is the file
// its path names.
TEST(WindowsFileId, AnOpenFileIsTheFileItsPathNames) {
    TempDir dir;
    WriteFile(dir / L"in.bin", "x");
    const HANDLE held = ::CreateFileW((dir / L"in.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto byPath = FileIdOfPath(Utf8(dir / L"in.bin"));
    EXPECT_TRUE(byPath);
    EXPECT_EQ(byPath, FileIdOf(held));
    ::CloseHandle(held);
}

}  // namespace
}  // namespace tabulix::test
