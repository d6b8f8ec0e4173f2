#include "convert/files/FolderPart.h"

namespace tabulix {

// On Linux only "/" ends the folder part; every other byte, "\" and ":" included, belongs to a name.
std::size_t NameStart(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace tabulix
