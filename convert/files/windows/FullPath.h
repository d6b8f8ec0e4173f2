#pragma once
// A path as Windows resolves it, against the current folder (and the drive's own for "C:name"). Windows
// only.

#include <string>

namespace tabulix {

// The full path (GetFullPathNameW): "out.c", ".\out.c", "C:out.c" and "..\dir\out.c" all give a path
// from the drive's root with "\" only. Calls that take the folder from the name need one: ReplaceFileW
// fails on a name without a folder part. A path the system cannot resolve is given back as it is, for
// the call that uses it to tell why.
std::wstring FullPathOf(const std::wstring& path);

}  // namespace tabulix
