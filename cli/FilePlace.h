#pragma once
// Where the file a path names lives once its symbolic links are followed: the folder, open, and the name
// in it. Outputs are replaced at this place (a link stays a link; a dangling one gets its target), by
// names relative to the folder, so that a path as long as the system takes still works; and paths are
// compared by the file they name, not by their spelling.

#include <sys/stat.h>
#include <optional>
#include <string>

#include "convert/RuntimeFile.h"

namespace tabulix::cli {

struct FilePlace {
    FileDescriptor folder;  // opened as a path only, for the calls relative to it
    std::string name;       // a name in folder that is no symbolic link, or not yet taken
    bool exists = false;
    struct stat st {};  // when it exists
};

// Follows path's links to the end. Nothing when the path (or a link's text) names no file in a folder:
// it ends in "/", ".", or "..". Throws EInOutError, with the codes of creating path, when a folder on
// the way cannot be opened or a link cannot be read.
std::optional<FilePlace> PlaceOf(const std::string& path);

// What two paths are compared by: a regular file's device and inode, or, for a name not yet taken, its
// folder's and the name. Other files (devices, pipes, folders) and paths that cannot be followed have
// none and are never the same as anything. "-" is the standard stream streamFd.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    std::string newName;  // empty for an existing file
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const std::string& path, int streamFd);

}  // namespace tabulix::cli
