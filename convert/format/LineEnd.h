#pragma once
// How the lines of an array text end: CR LF, as the window writes them, or LF, as Linux projects keep
// their sources.

#include <string_view>

namespace tabulix {

enum class LineEnd { CrLf, Lf };

constexpr std::string_view LineEndText(LineEnd end) noexcept {
    return end == LineEnd::Lf ? "\n" : "\r\n";
}

constexpr int LineEndChars(LineEnd end) noexcept {
    return end == LineEnd::Lf ? 1 : 2;
}

}  // namespace tabulix
