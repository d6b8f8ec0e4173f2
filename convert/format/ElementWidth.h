#pragma once
// Bytes per array element: 1, 2 or 4, and nothing else.

namespace tabulix {

enum class ElementWidth : int { One = 1, Two = 2, Four = 4 };

// The bytes of one element.
constexpr int Bytes(ElementWidth width) noexcept {
    return static_cast<int>(width);
}

// The width a reading of the window's width field stands for, as the field itself settles it: below 1
// gives 1, above 4 gives 4, and 3 (never kept by the field) gives 4. The core holds this rather than the
// window because the job is handed the field's reading as an integer, as it stands at the moment the
// job asks (the field can hold other values for a moment while the user types), and must write with a
// width its text is defined for whatever the reading.
constexpr ElementWidth SettleWidth(int reading) noexcept {
    return reading <= 1 ? ElementWidth::One : reading == 2 ? ElementWidth::Two : ElementWidth::Four;
}

}  // namespace tabulix
