#include "cli/ReadBack.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/ExitStatus.h"
#include "cli/Message.h"
#include "cli/OutputFile.h"
#include "cli/Steps.h"
#include "cli/SystemText.h"
#include "convert/format/ArrayReader.h"
#include "convert/InputFile.h"

namespace tabulix::cli {

namespace {

// Elements decoded, and bytes of the file compared or written, at a time.
constexpr std::size_t Batch = 16 << 10;
// The source's first bytes, kept to tell a binary file: as many as version control looks at.
constexpr std::size_t HeadSize = 8000;

// An element as the text writes it: "0x" and 2·width upper-case digits of its little-endian bytes.
std::string ElementText(const unsigned char* bytes, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*" PRIX32, static_cast<int>(2 * width), value);
    return text;
}

// The source's text, read as the reader asks; a failed read is a failed step. Its first bytes are kept in
// head, to tell what kind of file a refused text is.
ReadText SourceText(InputFile& source, const std::string& shown, std::string& head) {
    return [&source, shown, &head](char* buffer, std::size_t size) {
        const std::size_t n = InStep(shown, "cannot read the source", [&] {
            return source.Read(reinterpret_cast<unsigned char*>(buffer), size);
        });
        head.append(buffer, std::min(n, HeadSize - std::min(HeadSize, head.size())));
        return n;
    };
}

// "3 elements of 2 bytes hold 5 or 6 bytes"
std::string SizesHeld(std::uint64_t elements, std::size_t width) {
    const std::uint64_t most = elements * width;
    const std::uint64_t least = elements == 0 ? 0 : most - width + 1;
    std::string text = std::to_string(elements) + (elements == 1 ? " element" : " elements") + " of " +
                       std::to_string(width) + (width == 1 ? " byte" : " bytes") + " hold";
    if (least == most)
        return text + " " + std::to_string(most) + (most == 1 ? " byte" : " bytes");
    return text + " " + std::to_string(least) + (width == 2 ? " or " : " to ") + std::to_string(most) +
           " bytes";
}

// What --size says of an array, for --check and --extract alike: a count of bytes its elements can hold
// (more than all elements but the last hold, and no more than all of them), the bytes beyond it zeros,
// the padding of the last element. The elements are seen in pieces of whole elements, as decoded.
class SizeRule {
  public:
    SizeRule(std::optional<std::uint64_t> size, std::size_t width) : size_(size), width_(width) {}

    // How many of the n bytes at offset base are the array's own: all of them without --size.
    std::size_t Own(std::uint64_t base, std::size_t n) const {
        return size_ ? static_cast<std::size_t>(std::clamp(*size_, base, base + n) - base) : n;
    }

    // Notes the first element of which the size would cut more than zeros.
    void See(const unsigned char* bytes, std::uint64_t base, std::size_t n) {
        for (std::size_t i = Own(base, n); i < n && !cut_; ++i) {
            if (bytes[i] != 0) {
                cut_ = (base + i) / width_;
                cutText_ = ElementText(bytes + i / width_ * width_, width_);
            }
        }
    }

    // Once the array has ended: why the size does not fit it, and the element that shows it (none where
    // the count of elements does), or nothing.
    struct Fault {
        std::optional<std::uint64_t> element;
        std::string what;
    };
    std::optional<Fault> After(std::uint64_t elements) const {
        if (!size_)
            return std::nullopt;
        const std::uint64_t held = elements * width_;
        const std::string size = std::to_string(*size_);
        if (*size_ > held || held - *size_ >= width_)
            return Fault{std::nullopt, SizesHeld(elements, width_) + ", not --size " + size};
        if (cut_)
            return Fault{cut_, "element " + std::to_string(*cut_) + " is " + cutText_ + ": --size " + size +
                                   " would cut bytes that are not 0"};
        return std::nullopt;
    }

  private:
    std::optional<std::uint64_t> size_;
    std::size_t width_;
    std::optional<std::uint64_t> cut_;
    std::string cutText_;
};

int Check(const ReadBack& run, std::string& head) {
    const std::string inputShown = ShownInput(run.first);
    const std::string sourceShown = ShownInput(run.second);
    InputFile input = InStep(inputShown, "cannot read the input", [&] { return OpenInput(run.first); });
    InputFile source = InStep(sourceShown, "cannot read the source", [&] { return OpenInput(run.second); });
    ArrayReader reader(SourceText(source, sourceShown, head));
    const auto width = static_cast<std::size_t>(Bytes(reader.Text().width));

    // Told on standard output, as "SOURCE:LINE: ...".
    const auto differ = [&](std::uint64_t element, const std::string& what) {
        WriteReport(sourceShown + ":" + std::to_string(reader.LineOf(element)) + ": " + what + "\n");
        return ExitDiffer;
    };
    // Each piece of elements is compared as the file's bytes arrive, so that neither file is read
    // further than the first difference.
    SizeRule sizeRule(run.size, width);
    std::vector<unsigned char> text(Batch * width);
    std::vector<unsigned char> bytes(Batch * width);
    std::optional<std::uint64_t> inputSize;  // once the input has ended
    std::uint64_t inputRead = 0;
    const auto inputEnds = [&] {
        return differ(*inputSize / width,
                      inputShown + " ends at byte " + std::to_string(*inputSize) + "; the array goes on");
    };
    std::uint64_t base = 0;  // where the piece begins: both agree before it
    for (std::size_t count; (count = reader.Read(text.data(), Batch)) > 0; base += count * width) {
        const std::size_t all = count * width;
        sizeRule.See(text.data(), base, all);
        const std::size_t own = sizeRule.Own(base, all);
        // The file's bytes are compared as they arrive, whole elements at a time, up to the array's own.
        std::size_t got = 0;
        for (std::size_t compared = 0;;) {
            const std::size_t ready = std::min(inputSize ? got : got / width * width, own);
            const auto at = static_cast<std::size_t>(
                std::mismatch(text.data() + compared, text.data() + ready, bytes.data() + compared).first -
                text.data());
            if (at < ready) {
                const std::size_t first = at / width * width;
                return differ((base + at) / width, "element " + std::to_string((base + at) / width) + " is " +
                                                       ElementText(text.data() + first, width) + ", " +
                                                       inputShown + " gives " +
                                                       ElementText(bytes.data() + first, width));
            }
            compared = ready;
            if (compared == own || inputSize)
                break;
            const std::size_t n = InStep(inputShown, "cannot read the input",
                                         [&] { return input.Read(bytes.data() + got, all - got); });
            got += n;
            inputRead += n;
            if (n == 0) {
                inputSize = inputRead;
                // The file's last partial element is read with zero high bytes, as it is written.
                std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(got),
                          bytes.begin() + static_cast<std::ptrdiff_t>(all), 0);
            }
        }
        // The file has ended before the array's bytes: the array goes on, unless what follows is zeros
        // in the last element, which may be its padding (with --size, told once the array has ended).
        const bool padding = (got + width - 1) / width * width == all &&
                             std::all_of(text.begin() + static_cast<std::ptrdiff_t>(got),
                                         text.begin() + static_cast<std::ptrdiff_t>(all),
                                         [](unsigned char byte) { return byte == 0; });
        if (got < own && !padding)
            return inputEnds();
    }
    const std::uint64_t elements = reader.Elements();
    if (const auto fault = sizeRule.After(elements))
        return differ(fault->element.value_or(elements), fault->what);
    // The array has ended: the file must end with it.
    const std::uint64_t arrayEnd = run.size.value_or(elements * width);
    if (run.size && inputSize && *inputSize < *run.size)
        return inputEnds();
    unsigned char more;
    if (inputRead > arrayEnd ||
        (!inputSize && InStep(inputShown, "cannot read the input", [&] { return input.Read(&more, 1); }) > 0))
        return differ(elements,
                      "the array ends at byte " + std::to_string(arrayEnd) + "; " + inputShown + " goes on");
    return 0;
}

int Extract(const ReadBack& run, std::string& head) {
    const std::string sourceShown = ShownInput(run.first);
    const std::string outputShown = ShownOutput(run.second);
    InputFile source = InStep(sourceShown, "cannot read the source", [&] { return OpenInput(run.first); });
    ArrayReader reader(SourceText(source, sourceShown, head));
    const auto width = static_cast<std::size_t>(Bytes(reader.Text().width));

    std::optional<OutputFile> output;
    InStep(outputShown, "cannot create the output", [&] { output.emplace(run.second); });
    SizeRule sizeRule(run.size, width);
    std::vector<unsigned char> bytes(Batch * width);
    for (std::size_t count; (count = reader.Read(bytes.data(), Batch)) > 0;) {
        const std::uint64_t base = (reader.Elements() - count) * width;
        sizeRule.See(bytes.data(), base, count * width);
        InStep(outputShown, "cannot write the output", [&] {
            output->Text().Write(reinterpret_cast<const char*>(bytes.data()),
                                 sizeRule.Own(base, count * width));
        });
    }
    if (const auto fault = sizeRule.After(reader.Elements())) {
        if (fault->element)
            Complain(sourceShown + ":" + std::to_string(reader.LineOf(*fault->element)) + ": " + fault->what);
        else
            Complain(sourceShown + ": " + fault->what);
        return ExitFailure;
    }
    InStep(outputShown, "cannot write the output", [&] { output->Close(); });
    // A lock another program keeps holding, or a text that cannot be put on the disk, replaces nothing.
    std::optional<Replacement> replacement;
    InStep(outputShown, "cannot replace the output",
           [&] { replacement.emplace(std::vector<const OutputFile*>{&*output}); });
    InStep(outputShown, "cannot replace the output", [&] { replacement->Commit(*output); });
    replacement->Done();
    return 0;
}

// What to do about a refused text, in one line: a text that looks like a binary file (a zero byte among
// its first bytes, as version control tells one) is most likely the other file, given first.
std::string RefusalHint(const ReadBack& run, const std::string& head) {
    const bool check = run.mode == ReadBack::Mode::Check;
    const std::string& source = check ? run.second : run.first;
    if (check && head.find('\0') != std::string::npos)
        return ShownInput(source) +
               " looks like a binary file, not an array text; were the two files given "
               "the other way round? " +
               std::string(Program) + " --check " + ShellWord(run.second) + " " + ShellWord(run.first);
    return "the text must be as " + std::string(Program) +
           " writes it, without a comment or any edit; to write it again: " + std::string(Program) +
           " [OPTIONS] " + (check ? ShellWord(run.first) : std::string("FILE")) + " " + ShellWord(source);
}

}  // namespace

int RunReadBack(const ReadBack& run) {
    const bool check = run.mode == ReadBack::Mode::Check;
    std::string head;
    try {
        return check ? Check(run, head) : Extract(run, head);
    } catch (const ArrayTextError& e) {
        // As compilers tell where a text is wrong, then what to do about it.
        const std::string source = ShownInput(check ? run.second : run.first);
        WriteMessage(source + ":" + std::to_string(e.Line()) + ":" + std::to_string(e.Column()) + ": " +
                     e.what() + "\n" + std::string(Program) + ": " + RefusalHint(run, head) + "\n");
        return ExitTrouble;
    } catch (const std::bad_alloc&) {
        // Memory for the reading, outside any one file's step: the source's reading is what takes it.
        Complain(ShownInput(check ? run.second : run.first) +
                 ": cannot read the source: " + std::strerror(ENOMEM));
        return check ? ExitTrouble : ExitFailure;
    } catch (const std::exception& e) {
        // A failed step; any temporary file is gone.
        Complain(e.what());
        return check ? ExitTrouble : ExitFailure;
    }
}

}  // namespace tabulix::cli
