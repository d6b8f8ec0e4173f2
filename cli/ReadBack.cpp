#include "cli/ReadBack.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/ExitStatus.h"
#include "cli/InputComparison.h"
#include "cli/Message.h"
#include "cli/OutputFile.h"
#include "cli/SizeRule.h"
#include "cli/Steps.h"
#include "cli/SystemText.h"
#include "convert/files/InputFile.h"
#include "convert/format/ArrayReader.h"

namespace tabulix::cli {

namespace {

// Elements decoded, and bytes of the file compared or written, at a time.
constexpr std::size_t Batch = 16 << 10;
// The source's first bytes, kept to tell a binary file: as many as version control looks at.
constexpr std::size_t HeadSize = 8000;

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

int Check(const ReadBack& run, std::string& head) {
    const std::string inputShown = ShownInput(run.first);
    const std::string sourceShown = ShownInput(run.second);
    InputFile input = InStep(inputShown, "cannot read the input", [&] { return OpenInput(run.first); });
    InputFile source = InStep(sourceShown, "cannot read the source", [&] { return OpenInput(run.second); });
    ArrayReader reader(SourceText(source, sourceShown, head));
    const auto width = static_cast<std::size_t>(Bytes(reader.Text().width));

    // Told on standard output, as "SOURCE:LINE: ...".
    const auto differ = [&](const Difference& difference) {
        WriteReport(sourceShown + ":" + std::to_string(reader.LineOf(difference.element)) + ": " +
                    difference.what + "\n");
        return ExitDiffer;
    };
    SizeRule sizeRule(run.size, width);
    std::vector<unsigned char> text(Batch * width);
    InputComparison comparison(input, inputShown, width, Batch * width);
    std::uint64_t base = 0;  // where the piece begins: both agree before it
    for (std::size_t count; (count = reader.Read(text.data(), Batch)) > 0; base += count * width) {
        const std::size_t all = count * width;
        sizeRule.See(text.data(), base, all);
        if (const auto difference = comparison.Piece(text.data(), base, all, sizeRule.Own(base, all)))
            return differ(*difference);
    }
    const std::uint64_t elements = reader.Elements();
    if (const auto fault = sizeRule.After(elements))
        return differ({fault->element.value_or(elements), fault->what});
    if (const auto difference = comparison.End(elements, run.size))
        return differ(*difference);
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
