#include "components/Guard.h"

#include <exception>

#include "components/Application.h"
#include "components/ErrorBox.h"

namespace tabulix {

void CallGuarded(const std::function<void()>& handler) noexcept {
    try {
        try {
            handler();
        } catch (const std::exception& error) {
            if (Application)
                Application->HandleException(error);
        } catch (...) {
            if (Application)
                Application->ShowException(kUnknownError);
        }
    } catch (...) {
        // The box itself failed (out of memory); there is nowhere left to report it.
    }
}

}  // namespace tabulix
