#include "cli/Message.h"

#include <cstdio>

namespace tabulix::cli {

void WriteMessage(std::string_view text) {
    // Nothing to do where standard error itself fails.
    (void)std::fwrite(text.data(), 1, text.size(), stderr);
}

void WriteReport(std::string_view text) {
    // A failure stays in the stream's error flag, read when standard output is closed.
    (void)std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace tabulix::cli
