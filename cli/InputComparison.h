#pragma once
// --check's comparison of an input file with the bytes an array text holds: each piece of decoded
// elements is compared as the file's bytes arrive, so that neither file is read further than the first
// difference.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/files/InputFile.h"

namespace tabulix::cli {

// Where the two first differ (or where one of them ends): the element, and what to tell of it.
struct Difference {
    std::uint64_t element;
    std::string what;
};

class InputComparison {
  public:
    // Pieces of up to pieceBytes bytes. A failed read of the input is a failed step, told as shown's.
    InputComparison(InputFile& input, std::string shown, std::size_t width, std::size_t pieceBytes);

    // Compares the next piece of the array's bytes, all of them decoded at text and beginning at byte base
    // (both agree before it), own of them the array's (with --size the rest is its padding).
    std::optional<Difference> Piece(const unsigned char* text, std::uint64_t base, std::size_t all,
                                    std::size_t own);

    // Once the array has ended after elements (and its size rule has held): the file must end with it.
    std::optional<Difference> End(std::uint64_t elements, std::optional<std::uint64_t> size);

  private:
    Difference InputEnds() const;

    InputFile& input_;
    std::string shown_;
    std::size_t width_;
    std::vector<unsigned char> bytes_;
    std::optional<std::uint64_t> inputSize_;  // once the input has ended
    std::uint64_t inputRead_ = 0;
};

}  // namespace tabulix::cli
