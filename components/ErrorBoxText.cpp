#include "components/ErrorBox.h"

namespace tabulix {

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // Any non-ASCII character ends in a byte of 0x80 or above in UTF-8, as its lead byte is in Shift-JIS,
    // so comparing the last byte decides the same as comparing the last character's code.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

}  // namespace tabulix
