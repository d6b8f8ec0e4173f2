/*
 * Follows a path link by link, holding the current folder open and looking up each name relative
 * to it. PlaceOf starts in the working directory and lets Step move the place, once for the path
 * and once for each link's text, until the name is no link or is not taken. IdentityOf needs that
 * walk only when stat finds nothing.
 */
#include "cli/FilePlace.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <utility>

#include "convert/ErrnoCodes.h"
#include "convert/Errors.h"

namespace tabulix::cli {

namespace {

// As the system follows links: at most this many on one path.
constexpr int MaxLinks = 40;

[[noreturn]] void ThrowCreating(const std::string& path, int err) {
    throw EInOutError(CodeForOpenErrno(err, path, true), err);
}

// Moves place to the file that text (a path, or a link's text read in place's folder) names: its folder
// part is opened relative to the current one, and the rest is the name.
bool Step(FilePlace& place, const std::string& text, const std::string& path) {
    // "out/gen/a.h" opens "out/gen" and keeps "a.h"; a bare "a.h" leaves the folder as it is.
    const auto slash = text.rfind('/');
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return false;
    if (slash != std::string::npos) {
        // For "/a.h" the part before the slash is empty, so the root has to be named.
        const std::string folder = slash == 0 ? "/" : text.substr(0, slash);
        // A link's relative text counts from the folder holding the link, not from the working
        // directory.
        const int base = text[0] == '/' ? AT_FDCWD : place.folder.Get();
        FileDescriptor opened(::openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (opened.Get() < 0)
            ThrowCreating(path, errno);
        place.folder = std::move(opened);
    }
    place.name = std::move(name);
    return true;
}

}  // namespace

std::optional<FilePlace> PlaceOf(const std::string& path) {
    FilePlace place;
    // Gives a bare name its folder, and the first Step something to be relative to.
    place.folder = FileDescriptor(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (place.folder.Get() < 0)
        ThrowCreating(path, errno);
    if (!Step(place, path, path))
        return std::nullopt;
    for (int links = 0;; ++links) {
        if (::fstatat(place.folder.Get(), place.name.c_str(), &place.st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Only ENOENT means a name not yet taken; with any other error nothing is known about
            // the name.
            if (errno != ENOENT)
                ThrowCreating(path, errno);
            return place;
        }
        if (!S_ISLNK(place.st.st_mode)) {
            place.exists = true;
            return place;
        }
        // links counts those already followed: 40 are, and a 41st ends the walk, as a loop would.
        if (links == MaxLinks)
            ThrowCreating(path, ELOOP);
        char text[PATH_MAX];
        const ssize_t n = ::readlinkat(place.folder.Get(), place.name.c_str(), text, sizeof text);
        // readlinkat cuts a long text without telling, so a full buffer may hold only part of it
        // and counts as too long.
        if (n < 0 || n == sizeof text)
            ThrowCreating(path, n < 0 ? errno : ENAMETOOLONG);
        if (n == 0 || !Step(place, std::string(text, static_cast<std::size_t>(n)), path))
            return std::nullopt;
    }
}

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
        if (!place || place->exists || ::fstat(place->folder.Get(), &st) != 0)
            return std::nullopt;
        return FileIdentity{st.st_dev, st.st_ino, place->name};
    } catch (const EInOutError&) {
        return std::nullopt;  // the step that needs the file tells why
    }
}

}  // namespace tabulix::cli
