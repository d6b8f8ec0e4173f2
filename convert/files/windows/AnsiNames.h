#pragma once
// The array name in the system's ANSI code page, the form in which Windows' own compilers and editors
// of that system read the bytes of a name: the window writes its identifier so. Windows only.

#include <string>
#include <string_view>

namespace tabulix {

// The identifier of the output path (UTF-8; IdentifierFor's rule) in the bytes of the system's ANSI
// code page. The rule is applied to characters, so the second byte of a double-byte character is never
// taken for a separator: "C:\out\表.C" gives 表, in Shift-JIS 0x95 0x5C. Each character the code page
// lacks becomes one "?" (never a look-alike: "é" under Shift-JIS is "?", not "e"; an emoji, two wide
// units, is one "?" too). Where the ANSI code page is UTF-8 (a setting of Windows 10 and 11), the
// identifier is the UTF-8 bytes as they are.
// codePage 0 is the system's ANSI code page (CP_ACP); others are for the tests.
std::string AnsiIdentifierFor(std::string_view outputPath, unsigned codePage = 0);

}  // namespace tabulix
