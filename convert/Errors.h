#pragma once
// Failures of the conversion travel as these exceptions; what() is the message shown to the user (UTF-8).

#include <stdexcept>
#include <string>

namespace tabulix {

// A failed file step, with the numeric code that selects its message.
class EInOutError : public std::runtime_error {
  public:
    explicit EInOutError(int code);
    int Code() const noexcept { return code_; }

    // The message for a code, as shown to the user.
    static std::string MessageFor(int code);

  private:
    int code_;
};

// The input's buffer could not be had.
class EOutOfMemory : public std::runtime_error {
  public:
    EOutOfMemory();
};

}  // namespace tabulix
