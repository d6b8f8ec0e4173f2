#pragma once
// Failures of the conversion travel as these exceptions; what() is the message shown to the user (UTF-8).

#include <stdexcept>
#include <string>

namespace tabulix {

// The codes an EInOutError carries that have a message of their own (see EInOutError::MessageFor).
inline constexpr int CodeFileNotFound = 2;
inline constexpr int CodeInvalidFileName = 3;  // also a folder on the way that does not exist
inline constexpr int CodeTooManyOpenFiles = 4;
inline constexpr int CodeAccessDenied = 5;    // also an input that is no regular file
inline constexpr int CodeLockViolation = 33;  // a folder's lock that another program kept holding
inline constexpr int CodeReadPastEnd = 100;
inline constexpr int CodeDiskFull = 101;  // also a write cut short at the file size limit
inline constexpr int CodeNotANumber = 106;
// Any errno the mapping does not name becomes this base plus the errno, so that it can never read as one
// of the codes above (EIO is errno 5, for one).
inline constexpr int CodeUnmappedBase = 1000;

// A failed file step, with the numeric code that selects its message and, where the system reported
// one, the errno behind it (0 otherwise), for messages that quote the system's own description.
class EInOutError : public std::runtime_error {
  public:
    explicit EInOutError(int code, int systemError = 0);
    int Code() const noexcept { return code_; }
    int SystemError() const noexcept { return systemError_; }

    // The message for a code, as shown to the user.
    static std::string MessageFor(int code);

  private:
    int code_;
    int systemError_;
};

// The code for an error number of the system's own (errno; GetLastError on Windows), for a failure the
// file step tells apart no further. Defined per system:
// convert/files/linux/ErrorCodes.cpp, convert/files/windows/ErrorCodes.cpp.
int CodeForSystemError(int systemError);

// A file not replaced because the new file could not be given something that makes up the old one's
// permissions, which would have widened or narrowed who may use it: the code and the system's error
// number are those of the call that failed, Kept() says what ("the owner and group", "the access
// control list", "the extended attribute user.tag", "the mode 2775").
class EPermissionsNotKept : public EInOutError {
  public:
    EPermissionsNotKept(int systemError, std::string kept);
    const std::string& Kept() const noexcept { return kept_; }

  private:
    std::string kept_;
};

// An output refused because what stands at its name in a shared folder (sticky and writable by all, as
// /tmp is) belongs to another user, neither the folder's owner nor the user: writing into it, or following
// it, would hand the text to that user or let them choose the file replaced. Reason() says which it is
// ("the file belongs to another user in a shared folder"). The code is CodeAccessDenied, with EACCES.
class EAnotherUsersFile : public EInOutError {
  public:
    explicit EAnotherUsersFile(bool link);
    const std::string& Reason() const noexcept { return reason_; }

  private:
    std::string reason_;
};

// The input's buffer could not be had.
class EOutOfMemory : public std::runtime_error {
  public:
    EOutOfMemory();
};

}  // namespace tabulix
