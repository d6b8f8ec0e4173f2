/*
 * Identifies a regular file by device and inode, so that different spellings of its path give the
 * same numbers. A name not yet taken gets its folder's numbers and the name itself; a device, a
 * pipe or a failed lookup gives nothing.
 */
#include "cli/FileIdentity.h"

#include <sys/stat.h>
#include <utility>

#include "convert/Errors.h"
#include "convert/files/FileReplacement.h"

namespace tabulix::cli {

namespace {

FileIdentity Identity(const struct stat& st, std::string newName) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), std::move(newName)};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path, int streamFd) {
    struct stat st {};
    if (path == "-")
        return ::fstat(streamFd, &st) == 0 && S_ISREG(st.st_mode) ? std::optional(Identity(st, ""))
                                                                  : std::nullopt;
    if (::stat(path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) ? std::optional(Identity(st, "")) : std::nullopt;
    try {
        const std::optional<FilePlace> place = PlaceOf(path);
        if (!place || place->exists || ::fstat(place->folder.Get(), &st) != 0)
            return std::nullopt;
        // st now describes the folder, so only the name tells two new files in it apart.
        return Identity(st, place->name);
    } catch (const EInOutError&) {
        return std::nullopt;  // the step that needs the file tells why
    }
}

}  // namespace tabulix::cli
