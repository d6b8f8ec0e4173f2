/*
 * Decides how typed input is taken and read, where a window goes and which fonts to ask for, from
 * the arguments alone and without keeping state.
 */
#include "components/Rules.h"

#include <algorithm>
#include <climits>

namespace tabulix::rules {

bool FieldAcceptsTypedCharacter(char32_t c) {
    return (c >= U'0' && c <= U'9') || c == U'+' || c == U'-' || c == U'.';
}

ChordOutcome KeyWithChord(Chord chord, bool editingCommand, bool types) {
    // Only a key that would type a character with Alt held is refused; an editing command goes
    // through even then.
    if (editingCommand || !chord.alt || !types)
        return ChordOutcome::Command;
    return ChordOutcome::Refused;
}

namespace {
int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}
}  // namespace

int ReadSpinValue(const std::string& text, int fallback) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    int base = 10;
    // A sign and $ exclude each other: "$1F" reads as 31, while "-$1F" meets $ as a digit and
    // gives the fallback.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    } else if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == text.size())
        return fallback;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0)
            return fallback;
        value = value * base + digit;
        // Checked at each digit, so a long text cannot overflow the sum. One above INT_MAX passes,
        // as -2147483648 needs it; without the minus the range check below refuses it.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return fallback;
    }
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return fallback;
    return static_cast<int>(value);
}

ScreenPlace PlaceOnScreen(int screenWidth, int screenHeight, int outerWidth, int outerHeight,
                          int verticalDivisor) {
    // A window larger than the screen starts at 0, which keeps its top left corner visible.
    return {std::max(0, (screenWidth - outerWidth) / 2),
            std::max(0, (screenHeight - outerHeight) / verticalDivisor)};
}

std::vector<std::string> FontFamilies(const std::string& family) {
    // The window's Japanese system font is missing outside its platform; IPAPGothic has its metrics.
    if (family == "IPAPGothic")
        return {family};
    return {family, "IPAPGothic"};
}

const char* FontLanguage() {
    return "ja";
}

}  // namespace tabulix::rules
