#pragma once
// What the core's and the command line's tests need of the file system, alike on POSIX and on Windows: a
// fresh folder of one test's own, files written and read byte for byte, and the names a folder holds.
// Names are UTF-8 on both systems, as the core takes them (on Windows libstdc++'s paths read narrow
// strings as UTF-8 too).

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tabulix::test {

// Makes a new folder under the system's temporary folder (each system's side).
std::filesystem::path MakeTemporaryFolder();

// A fresh folder for one test, removed with all it holds afterwards.
class TempDir {
  public:
    TempDir() : path_(MakeTemporaryFolder()) {}
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The path of name inside the folder.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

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

// Every name in a folder, hidden ones (a leading ".", or Windows' hidden attribute) included, to see
// that nothing was left beside the files a test made.
inline std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace tabulix::test

#ifdef _WIN32
#include "TestFilesWindows.h"
#else
#include "TestFilesPosix.h"
#endif
