/*
 * Finds no device name in any text: the answer is always nullopt.
 */
#include "convert/files/DeviceNames.h"

namespace tabulix {

std::optional<std::string> DeviceNameOf(std::string_view) {
    return std::nullopt;
}

}  // namespace tabulix
