// On POSIX systems the system's error numbers are errno's.

#include "convert/Errors.h"
#include "convert/files/ErrnoCodes.h"

namespace tabulix {

int CodeForSystemError(int systemError) {
    return CodeForErrno(systemError);
}

}  // namespace tabulix
