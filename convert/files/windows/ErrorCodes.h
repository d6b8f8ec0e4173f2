#pragma once
// Windows' error numbers (GetLastError) turned into the codes an EInOutError carries, so that a failure
// gives the same code as on Linux (ErrnoCodes.h), and the system's description of such a number. The
// whole mapping, and the reasons for it, live in ErrorCodes.cpp beside it. Windows only.

#include <string>

namespace tabulix {

// The code for a Windows error number after any failed file call. (Windows tells a missing file, 2,
// from a missing folder on the way, 3, itself.)
int CodeForWindowsError(unsigned long error);

// Throw EInOutError for the error a failed Windows call has just left, with its code as above and the
// number itself as the system's error.
[[noreturn]] void ThrowForLastError();

// The system's description of a Windows error number (FormatMessageW), in UTF-8, in the user's language
// where Windows has one, without the line end. A number it has no text for gives "error N".
std::string WindowsErrorText(unsigned long error);

}  // namespace tabulix
