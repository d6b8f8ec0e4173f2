#include "cli/ProgramStart.h"

namespace tabulix::cli {

// The arguments' bytes are the names' bytes already, and streams have no text mode.
void StartProgram(int&, char**&) {}

bool IsSystemHelpRequest(std::string_view) {
    return false;
}

}  // namespace tabulix::cli
