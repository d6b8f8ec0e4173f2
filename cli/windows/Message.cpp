#include "cli/Message.h"

#include <cstdio>

#include "cli/windows/Console.h"

namespace tabulix::cli {

void WriteMessage(std::string_view text) {
    // Nothing to do where standard error itself fails.
    (void)WriteText(stderr, text);
}

void WriteReport(std::string_view text) {
    // Redirected, a failure stays in the stream's error flag, read when standard output is closed; a
    // console that takes no text has nobody to tell.
    (void)WriteText(stdout, text);
}

}  // namespace tabulix::cli
