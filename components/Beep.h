#pragma once
// The beep for refused input. Routed through a replaceable hook so tests can observe it
// (the offscreen platform has no bell).

#include <functional>

namespace tabulix {

void Beep();
// Replaces the beep; an empty function restores the system beep. Returns the previous hook.
std::function<void()> SetBeepHook(std::function<void()> hook);

namespace detail {
// The window system's own beep; each back end defines it with its application object.
void SystemBeep();
}  // namespace detail

}  // namespace tabulix
