#include "cli/Message.h"

#include <cstdio>

namespace tabulix::cli {

void WriteMessage(std::string_view text) {
    // Nothing to do where standard error itself fails.
    (void)std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace tabulix::cli
