// On POSIX systems the system's error numbers are errno's.

#include "convert/files/ErrnoCodes.h"
#include "convert/Errors.h"

namespace tabulix {

int CodeForSystemError(int systemError) {
    return CodeForErrno(systemError);
}

}  // namespace tabulix
