#pragma once
// Paths compared by the file they name, through links and whatever the spelling, so that no output
// can be written over the input or over the other output.

#include <cstdint>
#include <optional>
#include <string>

namespace tabulix::cli {

// What two paths are compared by: a regular file's device and inode (on Windows its volume serial and
// file index), or, for a name not yet taken, its folder's and the name. 64 bits each, whatever the
// system's own types are (mingw-w64's ino_t has 16). Other files (devices, pipes, folders) and paths that
// cannot be followed have none and are never the same as anything. "-" is the standard stream streamFd.
struct FileIdentity {
    std::uint64_t device;
    std::uint64_t inode;
    std::string newName;  // empty for an existing file
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const std::string& path, int streamFd);

}  // namespace tabulix::cli
