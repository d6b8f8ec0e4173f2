// Paths compared on Windows by volume serial and file index (WindowsFileId): the C runtime's inode is 0
// for every file.

#include "cli/FileIdentity.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "convert/Errors.h"
#include "convert/files/FolderPart.h"
#include "convert/files/windows/Descriptor.h"
#include "convert/files/windows/FileId.h"

namespace tabulix::cli {

namespace {

FileIdentity Identity(const WindowsFileId& id, std::string newName) {
    return {id.volume, id.index, std::move(newName)};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path, int streamFd) {
    if (path == "-") {
        const HANDLE handle = HandleOf(streamFd);
        if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_DISK)
            return std::nullopt;
        try {
            const WindowsFileId id = FileIdOf(handle);
            return id.regular ? std::optional(Identity(id, "")) : std::nullopt;
        } catch (const EInOutError&) {
            return std::nullopt;
        }
    }
    if (const std::optional<WindowsFileId> id = FileIdOfPath(path))
        return id->regular ? std::optional(Identity(*id, "")) : std::nullopt;
    // A name not yet taken: its folder's id and the name, compared as Windows compares names (without
    // regard to case).
    const std::size_t start = NameStart(path);
    std::string name = path.substr(start);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    const std::optional<WindowsFileId> folder =
        FileIdOfPath(start == 0 ? std::string(".") : path.substr(0, start));
    if (!folder || folder->regular)
        return std::nullopt;
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return Identity(*folder, name);
}

}  // namespace tabulix::cli
