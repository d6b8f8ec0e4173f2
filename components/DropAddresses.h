#pragma once
// The files a drop names. The desktop sends addresses (a text/uri-list); only a plain absolute address
// of a local file names a dropped file, and its path is taken as the exact bytes the desktop sent.

#include <optional>
#include <string>
#include <string_view>

namespace tabulix {

// The local path of a drop address in encoded form ("file:///tmp/in%20put.bin" -> "/tmp/in put.bin"):
// scheme "file" (any case), no host or "localhost", an absolute path, and neither query nor fragment
// (an unencoded "?" or "#" would cut the path the user dropped). Percent-escapes decode to bytes, not
// through a text conversion, so names that are not UTF-8 stay as they are. Nothing otherwise: another
// host, a relative path ("file:foo.bin"), a malformed escape, or an escape of a NUL byte (no file name
// holds one).
std::optional<std::string> DroppedFilePath(std::string_view address);

}  // namespace tabulix
