#pragma once
// UTF-8, the program's own form of every text and path, to and from Windows' wide (UTF-16) form, in
// which the Windows calls take names and texts, with the core's failures. Windows only; the conversion
// itself is convert/wide/WideText.h.

#include <string>
#include <string_view>

namespace tabulix {

// The text in UTF-16. Bytes that are no UTF-8 cannot name a file on Windows: EInOutError with the
// invalid file name's code (3), as an undecodable name gives on Linux.
std::wstring WideFromUtf8(std::string_view utf8);

// The text in UTF-8. What is no UTF-16 (a lone surrogate) becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace tabulix
