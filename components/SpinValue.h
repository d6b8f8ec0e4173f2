#pragma once
// A numeric field's value rules, for both back ends' TSpinEdit, in no toolkit's terms: its bounds and step,
// how its text reads (rules::ReadSpinValue, unreadable text reading as the minimum), how a value set is
// clamped and how a step goes. Equal bounds mean no bounds.

#include <string>

namespace tabulix {

struct SpinValue {
    int min = 0, max = 100, increment = 1;

    // The value the field's text reads as; never clamped.
    int Read(const std::string& text) const;
    // The value within the bounds; any value where the bounds are equal.
    int Clamp(int value) const;
    // The value delta away, held to the int range; setting it clamps it.
    int Step(int value, int delta) const;
};

}  // namespace tabulix
