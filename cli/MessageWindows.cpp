#include "cli/Message.h"

#include <cstdio>

#include "cli/WindowsConsole.h"

namespace tabulix::cli {

void WriteMessage(std::string_view text) {
    // Nothing to do where standard error itself fails.
    (void)WriteText(stderr, text);
}

}  // namespace tabulix::cli
