/*
 * Turns a numeric field's text into a number and keeps values and steps in range.
 */
#include "components/SpinValue.h"

#include <algorithm>
#include <climits>

#include "components/Rules.h"

namespace tabulix {

int SpinValue::Read(const std::string& text) const {
    return rules::ReadSpinValue(text, min);
}

int SpinValue::Clamp(int value) const {
    if (max == min)
        return value;
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

int SpinValue::Step(int value, int delta) const {
    // Added in 64 bits: INT_MAX plus 1 would overflow an int, but here stays INT_MAX.
    const long long target = static_cast<long long>(value) + delta;
    return static_cast<int>(std::clamp<long long>(target, INT_MIN, INT_MAX));
}

}  // namespace tabulix
