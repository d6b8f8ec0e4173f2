#pragma once
// Turns the system's error numbers into the codes an EInOutError carries. The whole mapping, and the
// reasons for it, live in ErrnoCodes.cpp.

#include <string>

namespace tabulix {

// The code for errno err after a failed read, write, size query or close.
int CodeForErrno(int err);

// The code for errno err after opening path failed. ENOENT needs the path: a missing file is 2, a
// missing folder on the way is 3. creating: the open was to create the file, so the file itself cannot
// be what is missing.
int CodeForOpenErrno(int err, const std::string& path, bool creating);

// Throw EInOutError for the errno a failed call has just left, with its code as above.
[[noreturn]] void ThrowForErrno();
[[noreturn]] void ThrowForOpenErrno(const std::string& path, bool creating);

}  // namespace tabulix
