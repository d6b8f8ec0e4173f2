#pragma once
// How the command line tells a failed file step: "FILE: what failed: the system's description".

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "convert/Errors.h"

namespace tabulix::cli {

inline constexpr std::string_view Program = "tabulix-convert";

// A failed step, told as "FILE: what failed: the system's description", as other tools tell it (the
// window's error codes would read as errno).
class StepFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Runs one step on one file; its failures become StepFailure with the file and the step named.
template <class Step>
auto InStep(const std::string& file, const char* what, Step&& step) {
    try {
        return step();
    } catch (const EInOutError& e) {
        // Without an errno the input was refused as no regular file (a device, a pipe, a socket); any
        // other such failure is told by the code's own message.
        const std::string cause = e.SystemError() != 0           ? std::strerror(e.SystemError())
                                  : e.Code() == CodeAccessDenied ? "not a regular file (use - for a pipe)"
                                                                 : e.what();
        throw StepFailure(file + ": " + what + ": " + cause);
    } catch (const EOutOfMemory&) {
        throw StepFailure(file + ": " + what + ": " + std::strerror(ENOMEM));
    }
}

}  // namespace tabulix::cli
