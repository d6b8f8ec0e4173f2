#pragma once
// The permissions a replaced file keeps on Linux: read from the old file at the swap, given to the new
// one (Permissions.cpp). Inside the file layer only.

#include <sys/types.h>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "convert/files/FileReplacement.h"

namespace tabulix {

// What makes up a file's permissions, as read from the file: its owner and group, its mode, and its
// extended attributes (its access control list among them) by name.
struct KeptPermissions {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool operator==(const KeptPermissions&) const = default;
};

namespace linux_files {

// The permissions the file old at name in folder has now. Throws PlaceChanged where name is no longer
// old, EPermissionsNotKept where they cannot be read.
KeptPermissions PermissionsOf(int folder, const std::string& name, const FileKey& old);

// Gives the temporary file the owner and group only, where they differ from its own: a replacement
// that would take another user's file from its owner fails before any text is written.
void GiveOwner(std::uint32_t owner, std::uint32_t group, int temporary);

// Gives the temporary file permissions: the owner and group, the extended attributes and none besides
// (not those a folder's default ACL gave the new file), then the mode; throws EPermissionsNotKept where
// one cannot be given, since the new file would then be open to others than the old.
void GivePermissions(const KeptPermissions& permissions, int temporary);

}  // namespace linux_files

}  // namespace tabulix
