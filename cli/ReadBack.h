#pragma once
// The command line's two ways of reading an array text back: --check tells whether a text still holds
// a file's bytes, --extract writes the bytes a text holds.

#include <cstdint>
#include <optional>
#include <string>

namespace tabulix::cli {

struct ReadBack {
    enum class Mode { Check, Extract };
    Mode mode;
    // Check: the file and the text. Extract: the text and the file to write. "-" is the standard stream.
    std::string first;
    std::string second;
    // The bytes' count: Check compares the file's length with it too, Extract cuts the last element's
    // zero padding to it. Without it the length is known only to the last element.
    std::optional<std::uint64_t> size;
};

// Runs it and returns the exit status. Check: 0 when the text holds the file's elements (and, with a
// size, its length), 1 when they differ (one line on standard output says where first, or where one of
// them ends), 2 when a file cannot be read or the text is not an array text. Extract: 0 when written, 1
// when a file step fails or the size does not fit the array, 2 when the text is not an array text. A
// text refused is told where, and then what to do about it. Nothing but the output changes.
int RunReadBack(const ReadBack& run);

}  // namespace tabulix::cli
