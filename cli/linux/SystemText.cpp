#include "cli/SystemText.h"

#include <cerrno>
#include <cstring>

namespace tabulix::cli {

std::string SystemErrorText(int systemError) {
    return std::strerror(systemError != 0 ? systemError : EIO);
}

// In single quotes where it needs quoting, a quote in it closed, escaped and opened again.
std::string ShellWord(const std::string& path) {
    if (!path.empty() && path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                "0123456789_-./+,:=@%") == std::string::npos)
        return path;
    std::string word = "'";
    for (const char c : path)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

}  // namespace tabulix::cli
