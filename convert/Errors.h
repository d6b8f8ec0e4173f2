#pragma once
// Failures of the conversion travel as these exceptions; what() is the message shown to the user (UTF-8).

#include <stdexcept>
#include <string>

namespace tabulix {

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

// The input's buffer could not be had.
class EOutOfMemory : public std::runtime_error {
  public:
    EOutOfMemory();
};

}  // namespace tabulix
