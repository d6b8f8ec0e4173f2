/*
 * Looks the number up as a Windows error code, with ERROR_IO_DEVICE standing in for 0.
 */
#include "cli/SystemText.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "convert/WindowsErrorCodes.h"

namespace tabulix::cli {

std::string SystemErrorText(int systemError) {
    return WindowsErrorText(systemError != 0 ? static_cast<unsigned long>(systemError) : ERROR_IO_DEVICE);
}

}  // namespace tabulix::cli
