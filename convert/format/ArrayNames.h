#pragma once
// Array names and header include guards: the names --name is checked against and the guard a header is
// written with.

#include <string>
#include <string_view>

namespace tabulix {

// Why C or C++ would not take name for the array ("is not a C identifier", "is a keyword of C or C++"),
// or nullptr for a name both accept: letters, digits and "_", not starting with a digit, and not a
// keyword of either language.
const char* ArrayNameFault(std::string_view name);
bool IsArrayName(std::string_view name);

// The include guard of the header declaring the array arrayName (an array name as above):
// "TABULIX_", the name as it is, "_H". Taken from the array, which the program's link makes unique,
// rather than from the header's file name, which two folders may share: "logo" -> "TABULIX_logo_H".
std::string HeaderGuard(std::string_view arrayName);

}  // namespace tabulix
