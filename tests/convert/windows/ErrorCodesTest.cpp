// Windows' error numbers as the window's codes and the command line's descriptions.

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "WindowsChild.h"
#include "convert/Errors.h"
#include "convert/files/windows/ErrorCodes.h"
#include "convert/files/windows/WideText.h"

namespace tabulix::test {
namespace {

// One row pairs a Windows error number with the code CodeForWindowsError must give for it. The
// code is a plain int, so a row can hold a named constant, the raw number itself or an offset from
// CodeUnmappedBase.
struct CodeCase {
    DWORD error;
    int code;
};

// Several Windows errors may share one code, as the three disk-full rows do. A number without a
// mapping passes through, unless it would collide with a runtime code: 32 stays 32, but 100
// becomes CodeUnmappedBase + 100.
TEST(WindowsErrorCodes, GiveTheCodesLinuxGivesForTheSameFailure) {
    for (const CodeCase c : {
             CodeCase{ERROR_FILE_NOT_FOUND, CodeFileNotFound},
             CodeCase{ERROR_PATH_NOT_FOUND, CodeInvalidFileName},
             CodeCase{ERROR_INVALID_NAME, CodeInvalidFileName},
             CodeCase{ERROR_FILENAME_EXCED_RANGE, CodeInvalidFileName},
             CodeCase{ERROR_NO_UNICODE_TRANSLATION, CodeInvalidFileName},
             CodeCase{ERROR_TOO_MANY_OPEN_FILES, CodeTooManyOpenFiles},
             CodeCase{ERROR_ACCESS_DENIED, CodeAccessDenied},
             CodeCase{ERROR_WRITE_PROTECT, CodeAccessDenied},
             CodeCase{ERROR_DISK_FULL, CodeDiskFull},
             CodeCase{ERROR_HANDLE_DISK_FULL, CodeDiskFull},
             CodeCase{ERROR_FILE_TOO_LARGE, CodeDiskFull},
             // No counterpart on Linux: the number itself.
             CodeCase{ERROR_SHARING_VIOLATION, 32},
             CodeCase{ERROR_LOCK_VIOLATION, 33},
             CodeCase{ERROR_CRC, 23},
             // Numbers that would read as the runtime's own codes.
             CodeCase{100, CodeUnmappedBase + 100},
             CodeCase{101, CodeUnmappedBase + 101},
             CodeCase{106, CodeUnmappedBase + 106},
         }) {
        SCOPED_TRACE("error " + std::to_string(c.error));
        EXPECT_EQ(CodeForWindowsError(c.error), c.code);
    }
    // The number in the message is the mapped code, here 32 passed through unchanged. Wrapping the
    // literal in std::string makes this a comparison of text, not of pointers.
    EXPECT_EQ(EInOutError(CodeForWindowsError(ERROR_SHARING_VIOLATION)).what(), std::string("I/O ｴﾗｰ (32)"));
}

// What the input's and the output's open calls give for each failure, on a real folder.
TEST(WindowsErrorCodes, RealFailedOpensGiveTheirCodes) {
    TempDir dir;
    WriteFile(dir / L"held", "x");
    // Share mode 0 makes other opens of this file fail with a sharing violation, which the last
    // row below expects as 32. The handle must therefore stay open until the loop has ended.
    const HANDLE held = ::CreateFileW((dir / L"held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    struct OpenCase {
        const char* name;
        std::wstring path;
        DWORD disposition;
        int code;
    };
    for (const OpenCase& c : {
             OpenCase{"missing input", (dir / L"none").wstring(), OPEN_EXISTING, CodeFileNotFound},
             OpenCase{"input in a missing folder", (dir / L"no\\none").wstring(), OPEN_EXISTING,
                      CodeInvalidFileName},
             OpenCase{"output in a missing folder", (dir / L"no\\out.C").wstring(), CREATE_ALWAYS,
                      CodeInvalidFileName},
             OpenCase{"folder as input", dir.Path().wstring(), OPEN_EXISTING, CodeAccessDenied},
             OpenCase{"a name Windows refuses", (dir / L"a<b").wstring(), CREATE_ALWAYS, CodeInvalidFileName},
             OpenCase{"input another program holds", (dir / L"held").wstring(), OPEN_EXISTING, 32},
         }) {
        SCOPED_TRACE(c.name);
        // Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened this way, hence access
        // denied for the folder row.
        const HANDLE h = ::CreateFileW(c.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        // An open that succeeds leaves no error to translate, so the row is reported and skipped.
        if (h != INVALID_HANDLE_VALUE) {
            ::CloseHandle(h);
            ADD_FAILURE() << "opened";
            continue;
        }
        try {
            // This reads the thread's last error, so no other Win32 call may come between the
            // failed open and here.
            ThrowForLastError();
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_NE(e.SystemError(), 0);
        }
    }
    ::CloseHandle(held);
}

TEST(WindowsErrorCodes, TheSystemsDescriptionIsOneLineOfText) {
    for (const DWORD error :
         {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_SHARING_VIOLATION}, DWORD{ERROR_DISK_FULL}}) {
        const std::string text = WindowsErrorText(error);
        SCOPED_TRACE(text);
        EXPECT_FALSE(text.empty());
        // Windows' own messages usually end in a line break, which would split a one-line report.
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
        EXPECT_NE(text.back(), ' ');
    }
    // A number the system has no message for is given in decimal: 0x2FFFFFFF is 805306367.
    EXPECT_EQ(WindowsErrorText(0x2FFFFFFF), "error 805306367");
}

}  // namespace
}  // namespace tabulix::test
