/*
 * Derives an output's name and identifier from path text alone, without touching the file system.
 */
#include "convert/PathNames.h"

namespace tabulix {

std::string DefaultOutputName(std::string_view inputPath) {
    const auto dot = inputPath.rfind('.');
    std::string name(inputPath.substr(0, dot));  // npos keeps the whole path
    name += ".C";
    return name;
}

// The result views outputPath's own bytes, so it must not outlive them.
std::string_view IdentifierFor(std::string_view outputPath) {
    const auto slash = outputPath.rfind('/');
    std::string_view name = slash == std::string_view::npos ? outputPath : outputPath.substr(slash + 1);
    return name.substr(0, name.find('.'));
}

}  // namespace tabulix
