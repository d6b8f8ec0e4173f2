// The version resource and the manifest a program file gets from tabulix_windows_resources(), read back
// from the probe program, which gets them the same way.

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "WindowsChild.h"
#include "convert/files/windows/WideText.h"

namespace tabulix::test {
namespace {

const std::wstring Probe = ProbePath();

TEST(WindowsResources, TheVersionIsTheProjects) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(Probe.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(Probe.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), TABULIX_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), TABULIX_VERSION_MINOR);
    EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
    wchar_t* text = nullptr;
    UINT textSize = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\ProductVersion",
                                 reinterpret_cast<void**>(&text), &textSize));
    EXPECT_EQ(Utf8FromWide(text), TABULIX_VERSION);
}

// The loader reads the manifest from resource 1 of type RT_MANIFEST; a program whose manifest it cannot
// parse does not start at all.
TEST(WindowsResources, TheManifestIsWhereTheLoaderLooks) {
    const HMODULE probe = ::LoadLibraryExW(Probe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(probe, nullptr);
    const HRSRC manifest = ::FindResourceW(probe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(manifest, nullptr);
    const char* xml = static_cast<const char*>(::LockResource(::LoadResource(probe, manifest)));
    const std::string text(xml, ::SizeofResource(probe, manifest));
    EXPECT_NE(
        text.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true<"),
        std::string::npos);
    ::FreeLibrary(probe);
}

}  // namespace
}  // namespace tabulix::test
