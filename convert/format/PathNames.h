#pragma once
// Names derived from paths. Paths are byte strings in Linux form: only "/" ends the folder part, and the
// bytes of a name are used unchanged (UTF-8 names stay as they are). Nothing is ever cut to a length.

#include <string>
#include <string_view>

namespace tabulix {

// The path with the extension of its file-name part (after its last "/") replaced by ".C": cut at the
// name's last "." unless that is one of the dots the name begins with; otherwise ".C" is appended.
// Dots in folder names are never cut at. "/data/archive.tar.gz" -> "/data/archive.tar.C";
// "proj/v1.2/logo" -> "proj/v1.2/logo.C"; ".bashrc" -> ".bashrc.C".
std::string DefaultOutputName(std::string_view inputPath);

// The file-name part of the path (after its last "/") up to its first ".". "/out/pic.data.c" -> "pic";
// ".hidden" -> "".
std::string_view IdentifierFor(std::string_view outputPath);

}  // namespace tabulix
