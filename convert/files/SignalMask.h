#pragma once
// What holding the ending signals back keeps to restore afterwards: the thread's signal mask on POSIX
// systems; nothing on Windows, whose console events are held by the file layer's own count.

#if defined(_WIN32)
namespace tabulix {
struct SignalMask {};
}  // namespace tabulix
#else
#include <signal.h>
namespace tabulix {
using SignalMask = sigset_t;
}  // namespace tabulix
#endif
