// tabulix-convert: the window's conversion for scripts and build systems. By default it writes the same
// bytes as the window; every option changes only what stands before the element rows, or what is
// written besides them.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "cli/CommandLine.h"
#include "cli/ExitStatus.h"
#include "cli/OutputFile.h"
#include "cli/ProgramStart.h"
#include "cli/ReadBack.h"
#include "cli/StandardOutput.h"
#include "cli/Steps.h"
#include "convert/files/ByteSource.h"
#include "convert/files/TextOutputFile.h"
#include "convert/format/ArrayNames.h"
#include "convert/format/ArrayWriter.h"

namespace {

using namespace tabulix;
using cli::ExitFailure;
using cli::InStep;
using cli::Options;
using cli::Program;
using cli::ShownInput;
using cli::ShownOutput;

// The input's pieces, a failed read told as the input's step though it comes while the output is
// written.
class ToldInput final : public ByteSource {
  public:
    ToldInput(ByteSource& input, std::string shown) : input_(input), shown_(std::move(shown)) {}
    std::span<const unsigned char> Next() override {
        return InStep(shown_, "cannot read the input", [&] { return input_.Next(); });
    }

  private:
    ByteSource& input_;
    std::string shown_;
};

// What the options put around and into the rows. A static array needs no declaration first: it links
// from no other file.
ArrayHead HeadOf(const Options& options) {
    return {.constant = options.constant,
            .declaredFirst = (options.constant || options.header) && !options.internal,
            .form = options.form,
            .internal = options.internal,
            .charElements = options.charElements,
            .zeroTerminated = options.zeroTerminated,
            .rowsOnly = options.rowsOnly,
            .alignment = options.alignment};
}

void WriteOutputs(const Options& options, ByteSource& input) {
    const std::string& outputPath = options.output;
    const std::string& name = options.name;

    // Both texts are complete before either replaces its file, and the header goes in place first: a
    // failure anywhere leaves both as they were, and a build that sees the new OUTPUT finds its header.
    std::optional<cli::OutputFile> header;
    if (options.header)
        InStep(ShownOutput(*options.header), "cannot create the header",
               [&] { header.emplace(*options.header); });
    std::optional<cli::OutputFile> output;
    InStep(ShownOutput(outputPath), "cannot create the output", [&] { output.emplace(outputPath); });
    const std::uint64_t size = InStep(ShownOutput(outputPath), "cannot write the output", [&] {
        const std::uint64_t count =
            WriteArraySource(output->Text(), input, options.width, name, HeadOf(options), options.lineEnd);
        output->Close();
        return count;
    });
    if (header) {
        const std::string& path = *options.header;
        InStep(ShownOutput(path), "cannot write the header", [&] {
            WriteArrayHeader(header->Text(), size, options.width, name, HeadOf(options), HeaderGuard(name),
                             options.lineEnd);
            header->Close();
        });
    }
    // Both go in place or neither: a failed OUTPUT puts the old header back. A lock another program
    // keeps holding, or texts that cannot be put on the disk, replace neither.
    std::optional<cli::Replacement> replacement;
    InStep(ShownOutput(outputPath), "cannot replace the output", [&] {
        replacement.emplace(std::vector<const cli::OutputFile*>{header ? &*header : nullptr, &*output});
    });
    if (header)
        InStep(ShownOutput(*options.header), "cannot replace the header",
               [&] { replacement->Commit(*header); });
    InStep(ShownOutput(outputPath), "cannot replace the output", [&] { replacement->Commit(*output); });
    replacement->Done();
}

// The steps in their order, each checked as it runs, so the first to fail is the failure told: the
// input is opened first, then the outputs are created, and the input is read through one buffer as the
// text is written. A file gets its text only once complete (a failed read leaves it as it was); standard
// output, a pipe or a device gets the text as it is made.
void Convert(const Options& options) {
    const std::string shown = ShownInput(options.input);
    StreamedInput input =
        InStep(shown, "cannot read the input", [&] { return StreamedInput(cli::OpenInput(options.input)); });
    ToldInput told(input, shown);
    WriteOutputs(options, told);
}

// The run as the command line asks for it; its exit status.

int Run(const std::variant<Options, cli::ReadBack, int>& parsed) {
    if (const int* status = std::get_if<int>(&parsed))
        return *status;
    cli::InstallSignalCleanup();
    if (const cli::ReadBack* run = std::get_if<cli::ReadBack>(&parsed))
        return cli::RunReadBack(*run);
    try {
        Convert(std::get<Options>(parsed));
    } catch (const std::bad_alloc&) {
        // Memory outside any file's step (every step tells its own).
        cli::Complain(std::strerror(ENOMEM));
        return ExitFailure;
    } catch (const std::exception& e) {
        // A StepFailure, or (rarely) memory for a name or a message: either way the temporary files have
        // been removed on the way out.
        cli::Complain(e.what());
        return ExitFailure;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    cli::StartProgram(argc, argv);
    const std::variant<Options, cli::ReadBack, int> parsed = cli::Parse(argc, argv);
    // A read-back whose line never reached standard output cannot say "differ" (1).
    const bool readBack = std::holds_alternative<cli::ReadBack>(parsed);
    return cli::CloseStandardOutput(Run(parsed), readBack ? cli::ExitTrouble : ExitFailure);
}
