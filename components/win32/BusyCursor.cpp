#include "components/BusyCursor.h"

#include <windows.h>

namespace tabulix {

namespace {
HCURSOR before = nullptr;
int depth = 0;
}  // namespace

// While the work runs the message loop waits, so nobody sets the cursor back before the work ends; modal
// prompts and boxes opened meanwhile set their own as the pointer moves over them.
BusyCursor::BusyCursor() {
    HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    if (depth++ == 0)
        before = previous;
}

BusyCursor::~BusyCursor() {
    if (--depth == 0)
        ::SetCursor(before ? before : ::LoadCursorW(nullptr, IDC_ARROW));
}

}  // namespace tabulix
