/*
 * Keeps the hook in a function-local static, built on first use, so a call during another file's
 * static initialization finds it ready.
 */
#include "components/Beep.h"

namespace tabulix {

namespace {
std::function<void()>& Hook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

void Beep() {
    if (Hook())
        Hook()();
    else
        detail::SystemBeep();
}

std::function<void()> SetBeepHook(std::function<void()> hook) {
    auto previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

}  // namespace tabulix
