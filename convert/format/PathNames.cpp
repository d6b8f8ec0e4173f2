#include "convert/format/PathNames.h"

#include "convert/files/FolderPart.h"

namespace tabulix {

std::string DefaultOutputName(std::string_view inputPath) {
    // Leading dots belong to the name (".bashrc", ".."): they separate no extension.
    const std::size_t stemStart = inputPath.find_first_not_of('.', NameStart(inputPath));
    const std::size_t dot = inputPath.rfind('.');
    const bool hasExtension =
        stemStart != std::string_view::npos && dot != std::string_view::npos && dot > stemStart;
    std::string name(inputPath.substr(0, hasExtension ? dot : inputPath.size()));
    name += ".C";
    return name;
}

std::string_view IdentifierFor(std::string_view outputPath) {
    const std::string_view name = outputPath.substr(NameStart(outputPath));
    return name.substr(0, name.find('.'));
}

}  // namespace tabulix
