// The permissions a replaced file keeps on Linux: its owner and group, its mode and its extended
// attributes (its access control list among them), read from the old file once the text is complete
// and looked at again right at the swap (Commit.cpp), so that a change made during a run is kept.

#include "convert/files/linux/Permissions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "convert/Errors.h"
#include "convert/files/linux/FileSteps.h"

namespace tabulix {

namespace linux_files {

namespace {

// A file's extended attributes, reached through a descriptor open on it, or through the kernel's link
// to one opened as a path only (a file that may not be read has attributes all the same).
struct AttributeFile {
    int fd;
    std::string path;  // "/proc/self/fd/N" where fd is a path only

    ssize_t List(char* names, std::size_t size) const {
        return path.empty() ? ::flistxattr(fd, names, size) : ::listxattr(path.c_str(), names, size);
    }
    ssize_t Get(const char* name, void* value, std::size_t size) const {
        return path.empty() ? ::fgetxattr(fd, name, value, size)
                            : ::getxattr(path.c_str(), name, value, size);
    }
};

std::string KeptName(const std::string& attribute) {
    return attribute == "system.posix_acl_access" ? "the access control list"
                                                  : "the extended attribute " + attribute;
}

// Calls read(buffer, size) with a buffer as large as read(nullptr, 0) asks, again while the answer
// grows in between; -1 with errno on a failure.
template <class Read>
ssize_t ReadSized(std::string& buffer, Read&& read) {
    for (;;) {
        const ssize_t size = read(nullptr, 0);
        if (size <= 0)
            return size;
        buffer.resize(static_cast<std::size_t>(size));
        const ssize_t got = read(buffer.data(), buffer.size());
        if (got >= 0 || errno != ERANGE) {
            buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
            return got;
        }
    }
}

// The names of a file's extended attributes; none where its file system has none.
std::vector<std::string> AttributeNames(const AttributeFile& file) {
    std::string list;
    if (ReadSized(list, [&](char* names, std::size_t size) { return file.List(names, size); }) < 0) {
        if (errno == ENOTSUP)
            return {};
        throw EPermissionsNotKept(errno, "the extended attributes");
    }
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        names.emplace_back(list.c_str() + at);
        at += names.back().size() + 1;
    }
    return names;
}

// An attribute's value; nothing where the file has none of that name (any more).
std::optional<std::string> AttributeValue(const AttributeFile& file, const std::string& name) {
    std::string value;
    if (ReadSized(value, [&](char* bytes, std::size_t size) { return file.Get(name.c_str(), bytes, size); }) <
        0) {
        if (errno == ENODATA)
            return std::nullopt;
        throw EPermissionsNotKept(errno, KeptName(name));
    }
    return value;
}

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return "the mode " + std::string(text);
}

}  // namespace

KeptPermissions PermissionsOf(int folder, const std::string& name, const FileKey& old) {
    FileDescriptor source(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    std::string byPath;
    if (source.Get() < 0 && (errno == EACCES || errno == EPERM)) {
        source = FileDescriptor(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        byPath = "/proc/self/fd/" + std::to_string(source.Get());
    }
    // Only a name that no longer holds the file is a change to look at again; any other failure is
    // the system's and told as such.
    if (source.Get() < 0) {
        if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR)
            throw PlaceChanged();
        ThrowFor(errno);
    }
    struct stat now {};
    if (::fstat(source.Get(), &now) != 0)
        ThrowFor(errno);
    if (KeyOf(now) != old)
        throw PlaceChanged();
    KeptPermissions permissions{now.st_uid, now.st_gid, now.st_mode & 07777, {}};
    const AttributeFile from{source.Get(), byPath};
    for (const std::string& attribute : AttributeNames(from)) {
        if (std::optional<std::string> value = AttributeValue(from, attribute))
            permissions.attributes.emplace_back(attribute, std::move(*value));
    }
    return permissions;
}

void GiveOwner(std::uint32_t owner, std::uint32_t group, int temporary) {
    struct stat made {};
    if (::fstat(temporary, &made) != 0)
        ThrowFor(errno);
    if ((made.st_uid != owner || made.st_gid != group) && ::fchown(temporary, owner, group) != 0)
        throw EPermissionsNotKept(errno, "the owner and group");
}

void GivePermissions(const KeptPermissions& permissions, int temporary) {
    struct stat made {};
    if (::fstat(temporary, &made) != 0)
        ThrowFor(errno);
    if ((made.st_uid != permissions.uid || made.st_gid != permissions.gid) &&
        ::fchown(temporary, permissions.uid, permissions.gid) != 0)
        throw EPermissionsNotKept(errno, "the owner and group");

    const AttributeFile to{temporary, ""};
    const auto wanted = [&](const std::string& attribute) {
        return std::any_of(permissions.attributes.begin(), permissions.attributes.end(),
                           [&](const auto& kept) { return kept.first == attribute; });
    };
    for (const std::string& attribute : AttributeNames(to)) {
        if (!wanted(attribute) && ::fremovexattr(temporary, attribute.c_str()) != 0 && errno != ENODATA)
            throw EPermissionsNotKept(errno, KeptName(attribute));
    }
    for (const auto& [attribute, value] : permissions.attributes) {
        if (AttributeValue(to, attribute) == value)
            continue;
        if (::fsetxattr(temporary, attribute.c_str(), value.data(), value.size(), 0) != 0)
            throw EPermissionsNotKept(errno, KeptName(attribute));
    }

    // Last, as a change of owner clears the set-user-ID bits; the mode agrees with the ACL just given.
    if (::fchmod(temporary, permissions.mode) != 0)
        throw EPermissionsNotKept(errno, ModeText(permissions.mode));
    if (::fstat(temporary, &made) != 0)
        ThrowFor(errno);
    // The system drops a set-group-ID bit for a group the user is not in, silently.
    if ((made.st_mode & 07777) != permissions.mode)
        throw EPermissionsNotKept(EPERM, ModeText(permissions.mode));
}

}  // namespace linux_files

using linux_files::GivePermissions;
using linux_files::MaxLooks;
using linux_files::PermissionsOf;
using linux_files::PlaceChanged;
using linux_files::ThrowFor;

bool FileReplacement::TakePermissions() {
    try {
        for (int look = 0; look < MaxLooks; ++look) {
            KeptPermissions now = PermissionsOf(place_.folder.Get(), place_.name, place_.key);
            if (given_ && *given_ == now)
                return true;
            GivePermissions(now, kept_.Get());
            given_ = std::make_shared<KeptPermissions>(std::move(now));
        }
    } catch (const PlaceChanged&) {
        return false;
    }
    ThrowFor(EAGAIN);
}

}  // namespace tabulix
