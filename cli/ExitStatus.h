#pragma once
// The exit statuses of tabulix-convert, for conversions and read-backs alike, as its manual page tells
// them.

namespace tabulix::cli {

// A conversion, and --extract: a file step failed (or --size does not fit the array).
inline constexpr int ExitFailure = 1;
// --check: the text does not hold the file's bytes.
inline constexpr int ExitDiffer = 1;
// The command line is wrong.
inline constexpr int ExitUsage = 2;
// A read-back: the text is no array text; --check: a file cannot be read either.
inline constexpr int ExitTrouble = 2;

}  // namespace tabulix::cli
