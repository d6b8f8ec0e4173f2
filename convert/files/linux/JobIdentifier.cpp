#include "convert/files/JobIdentifier.h"

#include "convert/format/PathNames.h"

namespace tabulix {

// On Linux a name's bytes are the name (UTF-8 as a rule): the identifier keeps them as they are.
std::string JobIdentifierFor(std::string_view outputPath) {
    return std::string(IdentifierFor(outputPath));
}

}  // namespace tabulix
