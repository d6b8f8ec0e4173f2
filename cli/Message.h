#pragma once
// The command line's texts for people, per system: linux/Message.cpp, windows/Message.cpp.

#include <string_view>

namespace tabulix::cli {

// Writes a message (UTF-8, with its line ends) to standard error: its bytes as they are, except to a
// Windows console, which shows it in wide characters so that names read right whatever its code page.
void WriteMessage(std::string_view text);

// Writes a line of a report (UTF-8, with its line end) to standard output, the same way. Through the C
// library's buffer where standard output is no console, so that a failed write is seen when standard
// output is closed.
void WriteReport(std::string_view text);

}  // namespace tabulix::cli
