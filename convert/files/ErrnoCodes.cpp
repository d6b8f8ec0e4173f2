#include "convert/files/ErrnoCodes.h"

#include <sys/stat.h>
#include <cerrno>
#include <string>

#include "convert/Errors.h"
#include "convert/files/FolderPart.h"

namespace tabulix {

// errno                                   code  message
// ENOENT (the file)                         2   file not found
// ENOENT (a folder on the way), ENOTDIR,    3   invalid file name
//   ENAMETOOLONG, ELOOP, EINVAL, EILSEQ
// EMFILE, ENFILE                            4   too many open files
// EACCES, EPERM, EROFS, EISDIR, ETXTBSY,    5   access denied
//   ENXIO (a socket, or a FIFO with no
//   reader, as output)
// ENOSPC, EDQUOT, EFBIG                   101   disk full (also a write cut short at the file size limit)
// anything else (EIO is errno 5!)     1000+errno  "I/O ｴﾗｰ (%d)"
int CodeForErrno(int err) {
    switch (err) {
        case ENOENT:
            return CodeFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
        case EINVAL:
        case EILSEQ:
            return CodeInvalidFileName;
        case EMFILE:
        case ENFILE:
            return CodeTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case ENXIO:
            return CodeAccessDenied;
        case ENOSPC:
#ifdef EDQUOT  // Windows' C runtime has no disk quotas
        case EDQUOT:
#endif
        case EFBIG:
            return CodeDiskFull;
        default:
            return CodeUnmappedBase + err;
    }
}

namespace {

bool FolderExists(const std::string& path) {
    const std::size_t nameStart = NameStart(path);
    const std::string folder = nameStart == 0 ? "." : path.substr(0, nameStart);
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int CodeForOpenErrno(int err, const std::string& path, bool creating) {
    if (err == ENOENT && (creating || path.empty() || !FolderExists(path)))
        return CodeInvalidFileName;
    return CodeForErrno(err);
}

void ThrowForErrno() {
    const int err = errno;
    throw EInOutError(CodeForErrno(err), err);
}

void ThrowForOpenErrno(const std::string& path, bool creating) {
    // The code's choice may stat the folder, so errno is taken first.
    const int err = errno;
    throw EInOutError(CodeForOpenErrno(err, path, creating), err);
}

}  // namespace tabulix
