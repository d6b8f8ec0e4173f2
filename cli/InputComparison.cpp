#include "cli/InputComparison.h"

#include <algorithm>
#include <utility>

#include "cli/SizeRule.h"
#include "cli/Steps.h"

namespace tabulix::cli {

InputComparison::InputComparison(InputFile& input, std::string shown, std::size_t width,
                                 std::size_t pieceBytes)
    : input_(input), shown_(std::move(shown)), width_(width), bytes_(pieceBytes) {}

Difference InputComparison::InputEnds() const {
    return {*inputSize_ / width_,
            shown_ + " ends at byte " + std::to_string(*inputSize_) + "; the array goes on"};
}

std::optional<Difference> InputComparison::Piece(const unsigned char* text, std::uint64_t base,
                                                 std::size_t all, std::size_t own) {
    const std::size_t width = width_;
    unsigned char* const bytes = bytes_.data();
    // The file's bytes are compared as they arrive, whole elements at a time, up to the array's own.
    std::size_t got = 0;
    for (std::size_t compared = 0;;) {
        const std::size_t ready = std::min(inputSize_ ? got : got / width * width, own);
        const auto at = static_cast<std::size_t>(
            std::mismatch(text + compared, text + ready, bytes + compared).first - text);
        if (at < ready) {
            const std::size_t first = at / width * width;
            return Difference{(base + at) / width, "element " + std::to_string((base + at) / width) + " is " +
                                                       ElementText(text + first, width) + ", " + shown_ +
                                                       " gives " + ElementText(bytes + first, width)};
        }
        compared = ready;
        if (compared == own || inputSize_)
            break;
        const std::size_t n =
            InStep(shown_, "cannot read the input", [&] { return input_.Read(bytes + got, all - got); });
        got += n;
        inputRead_ += n;
        if (n == 0) {
            inputSize_ = inputRead_;
            // The file's last partial element is read with zero high bytes, as it is written.
            std::fill(bytes + got, bytes + all, 0);
        }
    }
    // The file has ended before the array's bytes: the array goes on, unless what follows is zeros in
    // the last element, which may be its padding (with --size, told once the array has ended).
    const bool padding = (got + width - 1) / width * width == all &&
                         std::all_of(text + got, text + all, [](unsigned char byte) { return byte == 0; });
    if (got < own && !padding)
        return InputEnds();
    return std::nullopt;
}

std::optional<Difference> InputComparison::End(std::uint64_t elements, std::optional<std::uint64_t> size) {
    const std::uint64_t arrayEnd = size.value_or(elements * width_);
    if (size && inputSize_ && *inputSize_ < *size)
        return InputEnds();
    unsigned char more;
    if (inputRead_ > arrayEnd ||
        (!inputSize_ && InStep(shown_, "cannot read the input", [&] { return input_.Read(&more, 1); }) > 0))
        return Difference{elements,
                          "the array ends at byte " + std::to_string(arrayEnd) + "; " + shown_ + " goes on"};
    return std::nullopt;
}

}  // namespace tabulix::cli
