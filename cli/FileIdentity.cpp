/*
 * Finds what a path is compared by: stat follows links to an existing file, and only when it fails
 * does PlaceOf look for the folder that would hold a new one.
 */
#include "cli/FileIdentity.h"

#include <sys/stat.h>

#include "convert/Errors.h"
#include "convert/FileReplacement.h"

namespace tabulix::cli {

std::optional<FileIdentity> IdentityOf(const std::string& path, int streamFd) {
    struct stat st {};
    if (path == "-")
        return ::fstat(streamFd, &st) == 0 && S_ISREG(st.st_mode)
                   ? std::optional(FileIdentity{st.st_dev, st.st_ino, ""})
                   : std::nullopt;
    if (::stat(path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) ? std::optional(FileIdentity{st.st_dev, st.st_ino, ""}) : std::nullopt;
    try {
        const std::optional<FilePlace> place = PlaceOf(path);
        // An entry that exists although stat failed gets no identity, rather than one saying its
        // name is free.
        if (!place || place->exists || ::fstat(place->folder.Get(), &st) != 0)
            return std::nullopt;
        return FileIdentity{st.st_dev, st.st_ino, place->name};
    } catch (const EInOutError&) {
        return std::nullopt;  // the step that needs the file tells why
    }
}

}  // namespace tabulix::cli
