#include "cli/ReadBack.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "cli/OutputFile.h"
#include "cli/Steps.h"
#include "convert/ArrayReader.h"
#include "convert/ErrnoCodes.h"
#include "convert/FileDescriptor.h"

namespace tabulix::cli {

namespace {

constexpr int ExitDiffer = 1;
constexpr int ExitFailure = 1;
constexpr int ExitTrouble = 2;

// Elements decoded, and bytes of the file compared or written, at a time.
constexpr std::size_t Batch = 16 << 10;

// A file read in pieces as they are needed, or standard input for "-". Any file that can be read will do.
class InputStream {
  public:
    explicit InputStream(const std::string& path) {
        if (path == "-")
            return;
        owned_ = FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (owned_.Get() < 0)
            ThrowForOpenErrno(path, false);
        fd_ = owned_.Get();
    }

    // Up to size bytes; 0 only at the end.
    std::size_t Read(void* buffer, std::size_t size) {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, size);
            if (n >= 0)
                return static_cast<std::size_t>(n);
            if (errno != EINTR)
                ThrowForErrno();
        }
    }

  private:
    FileDescriptor owned_;
    int fd_ = STDIN_FILENO;
};

// An element as the text writes it: "0x" and 2·width upper-case digits of its little-endian bytes.
std::string ElementText(const unsigned char* bytes, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*" PRIX32, static_cast<int>(2 * width), value);
    return text;
}

// The source's text, read as the reader asks; a failed read is a failed step.
ReadText SourceText(InputStream& source, const std::string& shown) {
    return [&source, shown](char* buffer, std::size_t size) {
        return InStep(shown, "cannot read the source", [&] { return source.Read(buffer, size); });
    };
}

int Check(const ReadBack& run) {
    const std::string inputShown = ShownInput(run.first);
    const std::string sourceShown = ShownInput(run.second);
    InputStream input = InStep(inputShown, "cannot read the input", [&] { return InputStream(run.first); });
    InputStream source =
        InStep(sourceShown, "cannot read the source", [&] { return InputStream(run.second); });
    ArrayReader reader(SourceText(source, sourceShown));
    const auto width = static_cast<std::size_t>(Bytes(reader.Text().width));

    // Told on standard output, as "SOURCE:LINE: ...".
    const auto differ = [&](std::uint64_t element, const std::string& what) {
        std::printf("%s:%" PRIu64 ": %s\n", sourceShown.c_str(), reader.LineOf(element), what.c_str());
        return ExitDiffer;
    };
    const auto differs = [&](const unsigned char* text, const unsigned char* bytes, std::uint64_t element) {
        return differ(element, "element " + std::to_string(element) + " is " + ElementText(text, width) +
                                   ", " + inputShown + " gives " + ElementText(bytes, width));
    };
    // Each piece of elements is compared as the file's bytes arrive, so that neither file is read
    // further than the first difference.
    std::vector<unsigned char> text(Batch * width);
    std::vector<unsigned char> bytes(Batch * width);
    bool inputEnded = false;
    for (;;) {
        const std::uint64_t first = reader.Elements();
        const std::size_t count = reader.Read(text.data(), Batch);
        if (count == 0)
            break;
        std::size_t got = 0;
        std::size_t compared = 0;
        while (compared < count && !inputEnded) {
            const std::size_t n = InStep(inputShown, "cannot read the input",
                                         [&] { return input.Read(bytes.data() + got, count * width - got); });
            inputEnded = n == 0;
            got += n;
            // The file's last partial element is read with zero high bytes, as it is written.
            if (inputEnded && got % width != 0)
                std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(got), width - got % width, 0);
            const std::size_t ready = inputEnded ? (got + width - 1) / width : got / width;
            if (std::memcmp(text.data() + compared * width, bytes.data() + compared * width,
                            (ready - compared) * width) != 0) {
                while (std::memcmp(text.data() + compared * width, bytes.data() + compared * width, width) ==
                       0)
                    ++compared;
                return differs(text.data() + compared * width, bytes.data() + compared * width,
                               first + compared);
            }
            compared = ready;
        }
        if (compared < count) {
            const std::uint64_t k = first + compared;
            return differ(k, "element " + std::to_string(k) + " is " +
                                 ElementText(text.data() + compared * width, width) + ", " + inputShown +
                                 " ends after " + std::to_string(k) + " elements");
        }
    }
    // The array has ended: the file must end with it.
    unsigned char more;
    if (!inputEnded && InStep(inputShown, "cannot read the input", [&] { return input.Read(&more, 1); }) > 0)
        return differ(reader.Elements(), "the array ends after " + std::to_string(reader.Elements()) +
                                             " elements, " + inputShown + " gives more");
    return 0;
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

int Extract(const ReadBack& run) {
    const std::string sourceShown = ShownInput(run.first);
    const std::string outputShown = ShownOutput(run.second);
    InputStream source =
        InStep(sourceShown, "cannot read the source", [&] { return InputStream(run.first); });
    ArrayReader reader(SourceText(source, sourceShown));
    const auto width = static_cast<std::size_t>(Bytes(reader.Text().width));

    std::optional<OutputFile> output;
    InStep(outputShown, "cannot create the output", [&] { output.emplace(run.second); });
    const std::uint64_t size = run.size.value_or(std::numeric_limits<std::uint64_t>::max());
    std::uint64_t written = 0;
    std::optional<std::uint64_t> cutNonZero;  // the first element of which --size would cut more than zeros
    std::string cutText;
    std::vector<unsigned char> bytes(Batch * width);
    for (std::size_t count; (count = reader.Read(bytes.data(), Batch)) > 0;) {
        const std::uint64_t first = reader.Elements() - count;
        const std::size_t all = count * width;
        const auto kept = static_cast<std::size_t>(std::min<std::uint64_t>(all, size - written));
        for (std::size_t i = kept; i < all && !cutNonZero; ++i) {
            if (bytes[i] != 0) {
                cutNonZero = first + i / width;
                cutText = ElementText(bytes.data() + i / width * width, width);
            }
        }
        InStep(outputShown, "cannot write the output",
               [&] { output->Text().Write(reinterpret_cast<const char*>(bytes.data()), kept); });
        written += kept;
    }
    if (run.size) {
        const std::uint64_t held = reader.Elements() * width;
        if (*run.size > held || held - *run.size >= width) {
            std::fprintf(stderr, "%s: %s: %s, not --size %" PRIu64 "\n", Program.data(), sourceShown.c_str(),
                         SizesHeld(reader.Elements(), width).c_str(), *run.size);
            return ExitFailure;
        }
        if (cutNonZero) {
            std::fprintf(stderr,
                         "%s: %s:%" PRIu64 ": element %" PRIu64 " is %s: --size %" PRIu64
                         " would cut bytes that are not 0\n",
                         Program.data(), sourceShown.c_str(), reader.LineOf(*cutNonZero), *cutNonZero,
                         cutText.c_str(), *run.size);
            return ExitFailure;
        }
    }
    InStep(outputShown, "cannot write the output", [&] { output->Close(); });
    Replacement replacement({&*output});
    InStep(outputShown, "cannot replace the output", [&] { replacement.Commit(*output); });
    replacement.Done();
    return 0;
}

}  // namespace

int RunReadBack(const ReadBack& run) {
    const bool check = run.mode == ReadBack::Mode::Check;
    try {
        return check ? Check(run) : Extract(run);
    } catch (const ArrayTextError& e) {
        // As compilers tell where a text is wrong.
        const std::string source = ShownInput(check ? run.second : run.first);
        std::fprintf(stderr, "%s:%" PRIu64 ":%" PRIu64 ": %s\n", source.c_str(), e.Line(), e.Column(),
                     e.what());
        return ExitTrouble;
    } catch (const std::exception& e) {
        // A failed step, or (rarely) memory for a message; any temporary file is gone.
        std::fprintf(stderr, "%s: %s\n", Program.data(), e.what());
        return check ? ExitTrouble : ExitFailure;
    }
}

}  // namespace tabulix::cli
