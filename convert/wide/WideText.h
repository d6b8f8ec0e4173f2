#pragma once
// UTF-8, the program's own form of every text and path, to and from Windows' wide (UTF-16) form, in
// which the Windows calls take names and texts. Windows only; a library of its own (tabulix_wide_text),
// below the core, so that the window layer has its texts without the core. The core's throwing forms are
// convert/files/windows/WideText.h.

#include <optional>
#include <string>
#include <string_view>

namespace tabulix::wide {

// The text in UTF-16; none, with the Windows error number in error, where its bytes are no UTF-8
// (ERROR_NO_UNICODE_TRANSLATION) or it is too long for the conversion calls, which count in int
// (ERROR_FILENAME_EXCED_RANGE).
std::optional<std::wstring> FromUtf8(std::string_view utf8, unsigned long& error);

// The text in UTF-16, each byte that is no UTF-8 as U+FFFD: for a text that is shown, never a name.
std::wstring FromUtf8Shown(std::string_view utf8);

// The text in UTF-8, what is no UTF-16 (a lone surrogate) as U+FFFD; none, with the error number in
// error, where it is too long for the conversion calls.
std::optional<std::string> ToUtf8(std::wstring_view wide, unsigned long& error);

}  // namespace tabulix::wide
