#pragma once
// The random part of a temporary file's name beside the file it replaces (".NAME.XXXXXXXX"), the same
// on every system.

#include <string>

namespace tabulix {

// Eight letters or digits, new each call.
std::string TemporaryNameSuffix();

}  // namespace tabulix
