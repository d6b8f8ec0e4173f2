#pragma once
// Names the system itself maps to a device rather than to a file. Windows does so for CON, PRN, AUX,
// NUL, COM1 to COM9, LPT1 to LPT9 and a few more, in any folder and (on most of its versions) with any
// extension: "con.h" is the console, "aux.bin" the serial port. Which names those are is the system's
// answer (GetFullPathNameW), not a list of this program's, since versions differ. POSIX has no such
// names: a device has a path of its own. linux/DeviceNames.cpp, windows/DeviceNames.cpp.

#include <optional>
#include <string>
#include <string_view>

namespace tabulix {

// The device path stands for, as the device namespace spells it in upper case ("CON" for "con.h", so
// that "\\.\CON" names it), or none: for a file's name, and for a path already in the device namespace
// ("\\.\NUL") or the file namespace ("\\?\C:\nul"), which asks for just what it says.
std::optional<std::string> DeviceNameOf(std::string_view path);

}  // namespace tabulix
