/*
 * Checks a byte count against an array that arrives in pieces. See scans what each piece holds
 * beyond the count and keeps the first element that is not zero there; After, called with the
 * final number of elements, judges the count and then that element. Without a size neither finds a
 * fault.
 */
#include "cli/SizeRule.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace tabulix::cli {

namespace {

// "3 elements of 2 bytes hold 5 or 6 bytes"
std::string SizesHeld(std::uint64_t elements, std::size_t width) {
    const std::uint64_t most = elements * width;
    // One byte more than all elements but the last hold; an empty array holds just 0, where the
    // subtraction would wrap.
    const std::uint64_t least = elements == 0 ? 0 : most - width + 1;
    std::string text = std::to_string(elements) + (elements == 1 ? " element" : " elements") + " of " +
                       std::to_string(width) + (width == 1 ? " byte" : " bytes") + " hold";
    if (least == most)
        return text + " " + std::to_string(most) + (most == 1 ? " byte" : " bytes");
    return text + " " + std::to_string(least) + (width == 2 ? " or " : " to ") + std::to_string(most) +
           " bytes";
}

}  // namespace

std::string ElementText(const unsigned char* bytes, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*" PRIX32, static_cast<int>(2 * width), value);
    return text;
}

std::size_t SizeRule::Own(std::uint64_t base, std::size_t n) const {
    // The clamp keeps the subtraction from wrapping: size 5 leaves 1 byte of the 4 at base 4, and
    // 0 at base 8.
    return size_ ? static_cast<std::size_t>(std::clamp(*size_, base, base + n) - base) : n;
}

void SizeRule::See(const unsigned char* bytes, std::uint64_t base, std::size_t n) {
    for (std::size_t i = Own(base, n); i < n && !cut_; ++i) {
        if (bytes[i] != 0) {
            cut_ = (base + i) / width_;
            cutText_ = ElementText(bytes + i / width_ * width_, width_);
        }
    }
}

std::optional<SizeRule::Fault> SizeRule::After(std::uint64_t elements) const {
    if (!size_)
        return std::nullopt;
    const std::uint64_t held = elements * width_;
    const std::string size = std::to_string(*size_);
    // The first test guards the subtraction in the second. Three elements of 4 bytes accept 9 to
    // 12.
    if (*size_ > held || held - *size_ >= width_)
        return Fault{std::nullopt, SizesHeld(elements, width_) + ", not --size " + size};
    if (cut_)
        return Fault{cut_, "element " + std::to_string(*cut_) + " is " + cutText_ + ": --size " + size +
                               " would cut bytes that are not 0"};
    return std::nullopt;
}

}  // namespace tabulix::cli
