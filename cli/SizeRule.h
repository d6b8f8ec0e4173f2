#pragma once
// The read-back's rule for --size, which --check and --extract share, and the element as a message
// quotes it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tabulix::cli {

// An element as the text writes it: "0x" and 2·width upper-case digits of its little-endian bytes.
std::string ElementText(const unsigned char* bytes, std::size_t width);

// What --size says of an array, for --check and --extract alike: a count of bytes its elements can hold
// (more than all elements but the last hold, and no more than all of them), the bytes beyond it zeros,
// the padding of the last element. The elements are seen in pieces of whole elements, as decoded.
class SizeRule {
  public:
    SizeRule(std::optional<std::uint64_t> size, std::size_t width) : size_(size), width_(width) {}

    // How many of the n bytes at offset base are the array's own: all of them without --size.
    std::size_t Own(std::uint64_t base, std::size_t n) const;

    // Notes the first element of which the size would cut more than zeros.
    void See(const unsigned char* bytes, std::uint64_t base, std::size_t n);

    // Once the array has ended: why the size does not fit it, and the element that shows it (none where
    // the count of elements does), or nothing.
    struct Fault {
        std::optional<std::uint64_t> element;
        std::string what;
    };
    std::optional<Fault> After(std::uint64_t elements) const;

  private:
    std::optional<std::uint64_t> size_;
    std::size_t width_;
    std::optional<std::uint64_t> cut_;
    std::string cutText_;
};

}  // namespace tabulix::cli
