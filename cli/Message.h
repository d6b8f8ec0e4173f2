#pragma once
// The command line's messages on standard error, per system: MessagePosix.cpp, MessageWindows.cpp.

#include <string_view>

namespace tabulix::cli {

// Writes a message (UTF-8, with its line ends) to standard error: its bytes as they are, except to a
// Windows console, which shows it in wide characters so that names read right whatever its code page.
void WriteMessage(std::string_view text);

}  // namespace tabulix::cli
