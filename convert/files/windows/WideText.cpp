/*
 * Turns failed conversions into exceptions: an empty result from the wide:: functions becomes an
 * EInOutError with the program's code and the Windows error it was mapped from.
 */
#include "convert/files/windows/WideText.h"

#include <utility>

#include "convert/Errors.h"
#include "convert/files/windows/ErrorCodes.h"
#include "convert/wide/WideText.h"

namespace tabulix {

namespace {

[[noreturn]] void Fail(unsigned long error) {
    throw EInOutError(CodeForWindowsError(error), static_cast<int>(error));
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
    unsigned long error = 0;
    std::optional<std::wstring> wide = wide::FromUtf8(utf8, error);
    if (!wide)
        Fail(error);
    // Moved, since *wide is an lvalue and would be copied.
    return std::move(*wide);
}

std::string Utf8FromWide(std::wstring_view wide) {
    unsigned long error = 0;
    std::optional<std::string> utf8 = wide::ToUtf8(wide, error);
    if (!utf8)
        Fail(error);
    return std::move(*utf8);
}

}  // namespace tabulix
