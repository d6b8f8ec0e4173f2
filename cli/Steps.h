#pragma once
// How the command line tells a failed file step: "FILE: what failed: the system's description", and
// how it names and opens the files of its steps.

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/Message.h"
#include "cli/SystemText.h"
#include "convert/Errors.h"
#include "convert/files/InputFile.h"

namespace tabulix::cli {

inline constexpr std::string_view Program = "tabulix-convert";

// A message of the program's own on standard error: "tabulix-convert: TEXT" and its line end.
inline void Complain(std::string_view text) {
    WriteMessage(std::string(Program) + ": " + std::string(text) + "\n");
}

// How messages name a path: "-" is the standard stream.
inline std::string ShownInput(const std::string& path) {
    return path == "-" ? "standard input" : path;
}
inline std::string ShownOutput(const std::string& path) {
    return path == "-" ? "standard output" : path;
}

// An input or a source opened for reading, whatever file it is; "-" is standard input.
inline InputFile OpenInput(const std::string& path) {
    return path == "-" ? InputFile::StandardInput() : InputFile(path, InputKinds::Any);
}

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
    } catch (const EAnotherUsersFile& e) {
        // "out.c: cannot create the output: the file belongs to another user in a shared folder"
        throw StepFailure(file + ": " + what + ": " + e.Reason());
    } catch (const EPermissionsNotKept& e) {
        // The step is keeping them: "out.c: cannot keep the access control list: ..."
        throw StepFailure(file + ": cannot keep " + e.Kept() + ": " + SystemErrorText(e.SystemError()));
    } catch (const EInOutError& e) {
        // The command line's steps fail with the system's error number; only the window's refusal of an
        // input that is no regular file has none, and the command line reads any file.
        throw StepFailure(file + ": " + what + ": " + SystemErrorText(e.SystemError()));
    } catch (const EOutOfMemory&) {
        throw StepFailure(file + ": " + what + ": " + std::strerror(ENOMEM));
    } catch (const std::bad_alloc&) {
        throw StepFailure(file + ": " + what + ": " + std::strerror(ENOMEM));
    }
}

}  // namespace tabulix::cli
