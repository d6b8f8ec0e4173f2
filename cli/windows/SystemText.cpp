#include "cli/SystemText.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "convert/files/windows/ErrorCodes.h"

namespace tabulix::cli {

std::string SystemErrorText(int systemError) {
    return WindowsErrorText(systemError != 0 ? static_cast<unsigned long>(systemError) : ERROR_IO_DEVICE);
}

// cmd passes a quoted word on as it stands, and the program's command line splitting
// (CommandLineToArgvW's rules) takes the quotes off; a name cannot hold a quote. Backslashes before
// the closing quote are doubled, or the last would escape it.
std::string ShellWord(const std::string& path) {
    if (!path.empty() && path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                "0123456789_-./\\+,:=@") == std::string::npos)
        return path;
    const std::size_t end = path.find_last_not_of('\\') + 1;
    return "\"" + path.substr(0, end) + std::string(2 * (path.size() - end), '\\') + "\"";
}

}  // namespace tabulix::cli
