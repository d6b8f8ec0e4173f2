// The input file on Windows: every byte as it is, names in any language, sizes past 32 bits, a file
// another program holds, and each failure's code.

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <winioctl.h>

#include <string>
#include <vector>

#include "WindowsChild.h"
#include "convert/Errors.h"
#include "convert/files/InputFile.h"
#include "convert/files/windows/WideText.h"

namespace tabulix::test {
namespace {

std::string Utf8(const std::filesystem::path& path) {
    return Utf8FromWide(path.wstring());
}

std::string ReadAll(InputFile& file) {
    std::string bytes;
    std::vector<unsigned char> buffer(1 << 16);
    for (std::size_t n; (n = file.Read(buffer.data(), buffer.size())) > 0;)
        bytes.append(reinterpret_cast<const char*>(buffer.data()), n);
    return bytes;
}

// The C runtime's text mode would stop at the 0x1A and turn CR LF into LF.
TEST(WindowsInputFile, ReadsEveryByteOfANameInAnyLanguage) {
    TempDir dir;
    std::string bytes = "a\r\nb\x1A\r\n\n\r";
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    const std::filesystem::path path = dir / L"\u30C7\u30FC\u30BF \U0001D11E.bin";
    WriteFile(path, bytes);
    InputFile file(Utf8(path), InputKinds::RegularOnly);
    EXPECT_EQ(file.AnnouncedSize(), bytes.size());
    EXPECT_EQ(ReadAll(file), bytes);
    file.Close();
}

// Others may read and write the input while it is open, and an input another program writes is read.
TEST(WindowsInputFile, SharesTheFileWithOtherPrograms) {
    TempDir dir;
    WriteFile(dir / L"in.bin", "shared");
    const HANDLE writer =
        ::CreateFileW((dir / L"in.bin").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    InputFile file(Utf8(dir / L"in.bin"), InputKinds::RegularOnly);
    const HANDLE second = ::CreateFileW((dir / L"in.bin").c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    ::CloseHandle(second);
    EXPECT_EQ(ReadAll(file), "shared");
    file.Close();
    ::CloseHandle(writer);
}

// Sizes and reads past 32 bits: a sparse file of a little over 4 GiB ending in bytes of its own.
TEST(WindowsInputFile, AFileOver4GiBIsReadToItsEnd) {
    TempDir dir;
    const HANDLE h = ::CreateFileW((dir / L"big.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    // Sparse where the file system allows it, so the test writes a few bytes only.
    ::DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    constexpr std::uint64_t hole = (std::uint64_t{4} << 30) + 5;
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(hole);
    DWORD written = 0;
    ASSERT_TRUE(::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) &&
                ::WriteFile(h, "tail", 4, &written, nullptr));
    ::CloseHandle(h);
    InputFile file(Utf8(dir / L"big.bin"), InputKinds::RegularOnly);
    EXPECT_EQ(file.AnnouncedSize(), hole + 4);
    std::vector<unsigned char> buffer(1 << 20);
    std::uint64_t total = 0;
    std::string last;
    for (std::size_t n; (n = file.Read(buffer.data(), buffer.size())) > 0; total += n)
        last.assign(reinterpret_cast<const char*>(buffer.data()), n);
    EXPECT_EQ(total, hole + 4);
    EXPECT_EQ(last.substr(last.size() - 4), "tail");
    file.Close();
}

TEST(WindowsInputFile, EachFailureGivesItsCode) {
    TempDir dir;
    WriteFile(dir / L"held", "x");
    const HANDLE held = ::CreateFileW((dir / L"held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    struct FailureCase {
        const char* name;
        std::string path;
        InputKinds kinds;
        int code;
    };
    for (const FailureCase& c : {
             FailureCase{"missing", Utf8(dir / L"none"), InputKinds::Any, CodeFileNotFound},
             FailureCase{"missing folder", Utf8(dir / L"no\\none"), InputKinds::Any, CodeInvalidFileName},
             FailureCase{"folder", Utf8(dir.Path()), InputKinds::Any, CodeAccessDenied},
             FailureCase{"device, regular files only", "\\\\.\\NUL", InputKinds::RegularOnly,
                         CodeAccessDenied},
             FailureCase{"a name the system maps to a device", "nul.bin", InputKinds::Any,
                         CodeInvalidFileName},
             FailureCase{"held without sharing", Utf8(dir / L"held"), InputKinds::Any, 32},
             FailureCase{"no UTF-8", std::string("\xFF.bin"), InputKinds::Any, CodeInvalidFileName},
         }) {
        SCOPED_TRACE(c.name);
        try {
            InputFile file(c.path, c.kinds);
            ADD_FAILURE() << "opened";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Code(), c.code);
        }
    }
    ::CloseHandle(held);
    InputFile device("\\\\.\\NUL", InputKinds::Any);
    EXPECT_EQ(device.AnnouncedSize(), 0u);
    EXPECT_EQ(ReadAll(device), "");
    device.Close();
}

}  // namespace
}  // namespace tabulix::test
