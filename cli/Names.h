#pragma once
// Names the command line checks or makes: array names given with --name, and header include guards.

#include <string>
#include <string_view>

namespace tabulix::cli {

// Why C or C++ would not take name for the array ("is not a C identifier", "is a keyword of C or C++"),
// or nullptr for a name both accept: letters, digits and "_", not starting with a digit, and not a
// keyword of either language.
const char* ArrayNameFault(std::string_view name);
bool IsArrayName(std::string_view name);

// The include guard for a header file: "TABULIX_" and the file's name (after its last "/") in upper
// case, every byte that is not a letter or digit turned into "_". "out/logo.h" -> "TABULIX_LOGO_H".
std::string HeaderGuard(std::string_view headerPath);

}  // namespace tabulix::cli
