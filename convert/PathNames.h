#pragma once
// Names derived from paths. Paths are byte strings in Linux form: only "/" ends the folder part, and the
// bytes of a name are used unchanged (UTF-8 names stay as they are). Nothing is ever cut to a length.

#include <string>
#include <string_view>

namespace tabulix {

// The whole path up to its last "." (which may lie in a folder name), then ".C"; with no "." at all,
// the path followed by ".C". "/data/archive.tar.gz" -> "/data/archive.tar.C".
std::string DefaultOutputName(std::string_view inputPath);

// The file-name part of the path (after its last "/") up to its first ".". "/out/pic.data.c" -> "pic";
// ".hidden" -> "".
std::string_view IdentifierFor(std::string_view outputPath);

}  // namespace tabulix
