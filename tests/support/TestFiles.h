#pragma once
// What the core's and the command line's tests need of the file system, alike on POSIX and on Windows: a
// fresh folder of one test's own, files written and read byte for byte, and the names a folder holds.
// Names are UTF-8 on both systems, as the core takes them.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tabulix::test {

// Each system's side: makes a new folder under the system's temporary folder; removes a folder with all
// it holds, whatever their modes; counts this process's open descriptors (on Windows the C runtime's,
// which own the core's handles), so that a test sees a failure leave none open.
inline std::filesystem::path MakeTemporaryFolder();
// The path a UTF-8 name gives. On Windows a path made from a narrow string reads it in the C locale's
// code page (while its string() is UTF-8), so the name goes through wide characters there.
inline std::filesystem::path PathOf(const std::string& name);
inline void RemoveFolder(const std::filesystem::path& folder) noexcept;
inline std::size_t OpenDescriptors();

// A fresh folder for one test, removed with all it holds afterwards.
class TempDir {
  public:
    TempDir() : path_(MakeTemporaryFolder()) {}
    ~TempDir() { RemoveFolder(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The path of name inside the folder.
    std::string operator/(const std::string& name) const { return (path_ / PathOf(name)).string(); }
    // A wide name, as the Windows tests spell theirs, gives a path.
    std::filesystem::path operator/(const std::wstring& name) const { return path_ / name; }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Files by path, or by UTF-8 name.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be read is an error, never an empty text: a test must not take a missing file for
// an empty one.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    // In blocks, not a character at a time: some tests read texts of many megabytes.
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw std::runtime_error("cannot read " + path.string());
    return std::move(text).str();
}

inline void WriteFile(const std::string& name, const std::string& bytes) {
    WriteFile(PathOf(name), bytes);
}
inline void WriteFile(const char* name, const std::string& bytes) {
    WriteFile(PathOf(name), bytes);
}
inline std::string ReadFile(const std::string& name) {
    return ReadFile(PathOf(name));
}
inline std::string ReadFile(const char* name) {
    return ReadFile(PathOf(name));
}

// Every name in a folder, hidden ones (a leading ".", or Windows' hidden attribute) included, to see
// that nothing was left beside the files a test made.
inline std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The same as wide names in order, as the Windows tests spell theirs (and pick one out by its place).
inline std::vector<std::wstring> WideNames(const std::filesystem::path& folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tabulix::test

#ifdef _WIN32
#include "TestFilesWindows.h"
#else
#include "TestFilesPosix.h"
#endif
