/*
 * Copies strerror's text into a string, since a later call may overwrite it.
 */
#include "cli/SystemText.h"

#include <cerrno>
#include <cstring>

namespace tabulix::cli {

std::string SystemErrorText(int systemError) {
    return std::strerror(systemError != 0 ? systemError : EIO);
}

}  // namespace tabulix::cli
