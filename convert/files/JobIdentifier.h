#pragma once
// The array name the conversion job (ConvertFile, the window's) writes. In which bytes is the platform's
// choice, so it is defined in one small file per system (linux/JobIdentifier.cpp,
// windows/JobIdentifier.cpp). The command line names its arrays by IdentifierFor on every system.

#include <string>
#include <string_view>

namespace tabulix {

// IdentifierFor's identifier of the output path, in the bytes the system's own programs read a name in.
std::string JobIdentifierFor(std::string_view outputPath);

}  // namespace tabulix
