// Replacement through a temporary file on Windows: the old file kept byte for byte until the commit,
// its attributes after it, the old file put back or dropped, and no temporary file left in any case.

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "WindowsChild.h"
#include "convert/Errors.h"
#include "convert/FileReplacement.h"
#include "convert/TextOutputFile.h"
#include "convert/WideText.h"

namespace tabulix::test {
namespace {

std::string Utf8(const std::filesystem::path& path) {
    return Utf8FromWide(path.wstring());
}

std::vector<std::wstring> Names(const WindowsTempDir& dir) {
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().wstring());
    return names;
}

OutputTarget Written(const std::filesystem::path& path, const std::string& text) {
    OutputTarget target = OpenOutput(Utf8(path), NewFile::ThroughTemporary);
    TextOutputFile output(std::move(target.fd));
    output.Write(text);
    output.Close();
    return target;
}

TEST(WindowsReplacement, TheOldFileStaysUntilTheCommitAndKeepsItsAttributes) {
    WindowsTempDir dir;
    const std::filesystem::path path = dir / L"\u8868.C";
    WriteBytes(path, "old\r\n");
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    OutputTarget target = Written(path, "new\n\x1A");
    ASSERT_TRUE(target.replacement);
    EXPECT_EQ(ReadBytes(path), "old\r\n");
    EXPECT_FALSE(target.replacement->SameAsOld());
    target.replacement->Commit(false);
    EXPECT_EQ(ReadBytes(path), "new\n\x1A");
    EXPECT_NE(::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    target.replacement.reset();
    EXPECT_EQ(Names(dir), std::vector<std::wstring>{L"\u8868.C"});
}

// A failure before the commit: the temporary file goes, the old file is as it was.
TEST(WindowsReplacement, AnUncommittedReplacementLeavesNoTemporaryFile) {
    WindowsTempDir dir;
    WriteBytes(dir / L"out.C", "old");
    {
        OutputTarget target = Written(dir / L"out.C", "old");
        EXPECT_TRUE(target.replacement->SameAsOld());
        EXPECT_EQ(Names(dir).size(), 2u);
    }
    EXPECT_EQ(ReadBytes(dir / L"out.C"), "old");
    EXPECT_EQ(Names(dir), std::vector<std::wstring>{L"out.C"});
    // A new name likewise leaves nothing.
    { OutputTarget target = Written(dir / L"new.C", "text"); }
    EXPECT_EQ(Names(dir), std::vector<std::wstring>{L"out.C"});
}

// The console handler removes the temporary file while the program still has it open for writing.
TEST(WindowsReplacement, TheTemporaryFileCanBeRemovedWhileItIsWritten) {
    WindowsTempDir dir;
    OutputTarget target = OpenOutput(Utf8(dir / L"out.C"), NewFile::ThroughTemporary);
    TextOutputFile output(std::move(target.fd));
    output.Write("partial");
    const std::vector<std::wstring> names = Names(dir);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(::DeleteFileW((dir / names[0]).c_str())) << ::GetLastError();
    output.Close();
    target.replacement.reset();
    EXPECT_TRUE(Names(dir).empty());
}

TEST(WindowsReplacement, AnUndoableCommitPutsTheOldFileBackOrDropsIt) {
    WindowsTempDir dir;
    WriteBytes(dir / L"a.C", "old a");
    OutputTarget a = Written(dir / L"a.C", "new a");
    OutputTarget b = Written(dir / L"b.h", "new b");  // a new name
    a.replacement->Commit(true);
    b.replacement->Commit(true);
    EXPECT_EQ(ReadBytes(dir / L"a.C"), "new a");
    EXPECT_FALSE(a.replacement->OldName().empty());
    a.replacement->PutBack();
    b.replacement->PutBack();
    EXPECT_EQ(ReadBytes(dir / L"a.C"), "old a");
    EXPECT_EQ(Names(dir), std::vector<std::wstring>{L"a.C"});

    OutputTarget again = Written(dir / L"a.C", "newer");
    again.replacement->Commit(true);
    again.replacement->DropOld();
    EXPECT_EQ(ReadBytes(dir / L"a.C"), "newer");
    EXPECT_EQ(Names(dir), std::vector<std::wstring>{L"a.C"});
}

// A read-only file is not replaced, and a new name in the window's way is created where it is named.
TEST(WindowsReplacement, AReadOnlyFileIsRefusedAndANewFileIsMadeInPlace) {
    WindowsTempDir dir;
    WriteBytes(dir / L"ro.C", "kept");
    ASSERT_TRUE(::SetFileAttributesW((dir / L"ro.C").c_str(), FILE_ATTRIBUTE_READONLY));
    try {
        Written(dir / L"ro.C", "new");
        ADD_FAILURE() << "replaced";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Code(), CodeAccessDenied);
    }
    EXPECT_EQ(ReadBytes(dir / L"ro.C"), "kept");
    EXPECT_EQ(Names(dir), std::vector<std::wstring>{L"ro.C"});
    ::SetFileAttributesW((dir / L"ro.C").c_str(), FILE_ATTRIBUTE_NORMAL);

    OutputTarget target = OpenOutput(Utf8(dir / L"new.C"), NewFile::InPlace);
    EXPECT_FALSE(target.replacement);
    TextOutputFile output(std::move(target.fd));
    output.Write("made");
    output.Close();
    EXPECT_EQ(ReadBytes(dir / L"new.C"), "made");
}

}  // namespace
}  // namespace tabulix::test
