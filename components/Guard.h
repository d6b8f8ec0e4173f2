#pragma once
// The guard around every handler the layer dispatches: an exception that leaves the handler goes to
// Application->HandleException and the event loop carries on. No exception leaves CallGuarded.
// Use it for any handler of your own that Qt calls: CallGuarded([&] { WMDropFiles(paths); });

#include <functional>

namespace tabulix {

void CallGuarded(const std::function<void()>& handler) noexcept;

}  // namespace tabulix
