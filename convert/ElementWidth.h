#pragma once
// Bytes per array element: 1, 2 or 4.

namespace tabulix {

// An int, because it is read from the window's width field, which can hold other values for a moment
// while the user types; SettleWidth makes it one of the three.
using ElementWidth = int;

// A width the field can hold while the user types becomes one the writer knows, as the field itself
// settles it: below 1 gives 1, above 4 gives 4, and 3 (never kept by the field) gives 4. It lives here
// rather than in the window because the core is handed the field's reading as it stands at the moment
// the job asks, and every width it writes with must be one its text is defined for.
constexpr ElementWidth SettleWidth(ElementWidth width) noexcept {
    return width <= 1 ? 1 : width == 2 ? 2 : 4;
}

}  // namespace tabulix
