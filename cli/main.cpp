// tabulix-convert: the window's conversion for scripts and build systems. By default it writes the same
// bytes as the window; every option changes only what stands before the element rows, or what is
// written besides them.

#include <CLI/CLI.hpp>

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/FileIdentity.h"
#include "cli/Names.h"
#include "cli/OutputFile.h"
#include "cli/ReadBack.h"
#include "cli/Steps.h"
#include "convert/ArrayWriter.h"
#include "convert/Errors.h"
#include "convert/InputBytes.h"
#include "convert/PathNames.h"
#include "convert/TextOutputFile.h"
#include "convert/Version.h"

namespace {

using namespace tabulix;
using cli::InStep;
using cli::Program;
using cli::ShownInput;
using cli::ShownOutput;

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

struct Options {
    std::string input;
    std::string output;  // "-" for standard output
    ElementWidth width = ElementWidth::Four;
    std::string name;  // the array's: --name, or taken from OUTPUT
    bool constant = false;
    LineEnd lineEnd = LineEnd::CrLf;
    std::optional<std::string> header;
};

// The first of CLI11's unexpected arguments that stands where an option may, before any "--", spelled
// like an option: what CLI11 reports as an unexpected argument, told the way other tools tell it.
std::optional<std::string> UnknownOption(const std::vector<std::string>& unexpected, int argc, char** argv) {
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        const std::string_view arg = argv[i];
        if (arg.size() < 2 || arg[0] != '-')
            continue;
        // "--bogus=" reached CLI11 as "--bogus" and an empty value.
        const std::string_view spelled = arg.ends_with('=') ? arg.substr(0, arg.size() - 1) : arg;
        if (std::find(unexpected.begin(), unexpected.end(), spelled) != unexpected.end())
            return std::string(arg);
    }
    return std::nullopt;
}

int UsageError(const std::string& why) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", Program.data(), why.c_str(),
                 Program.data());
    return ExitUsage;
}

// Parses the command line into options, or a reading back, or returns the exit status when parsing ends
// the run (help, version, a usage error).
std::variant<Options, cli::ReadBack, int> Parse(int argc, char** argv) {
    CLI::App app{
        "Writes C source defining one array that holds INPUT's bytes as unsigned hexadecimal\n"
        "elements of 1, 2 or 4 bytes, eight to a line, CR LF line ends (or LF).",
        std::string(Program)};
    app.get_formatter()->column_width(22);
    app.set_help_flag("-h,--help", "show this help and exit");
    Options options;
    std::string width = "4", name, header, output, size, lineEnds = "crlf";
    bool check = false, extract = false;

    CLI::Option* widthOption = app.add_option("-w,--width", width, "bytes per element: 1, 2 or 4 (default 4)")
                                   ->type_name("N")
                                   ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
                                   ->check(CLI::Validator(
                                       [](std::string& value) -> std::string {
                                           return value == "1" || value == "2" || value == "4"
                                                      ? ""
                                                      : "width must be 1, 2 or 4, not \"" + value + "\"";
                                       },
                                       "", ""));
    CLI::Option* nameOption =
        app.add_option("-n,--name", name, "the array's name (a C identifier) instead of OUTPUT's")
            ->type_name("NAME")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
            ->check(CLI::Validator(
                [](std::string& value) -> std::string {
                    const char* fault = cli::ArrayNameFault(value);
                    return fault ? "\"" + value + "\" " + fault : "";
                },
                "", ""));
    CLI::Option* constOption = app.add_flag(
        "--const", options.constant, "declare the array const; it links from other files in C and C++ alike");
    CLI::Option* lineEndsOption =
        app.add_option("--line-ends", lineEnds, "how lines end: crlf (the window's, the default) or lf")
            ->type_name("END")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
            ->check(CLI::Validator(
                [](std::string& value) -> std::string {
                    return value == "crlf" || value == "lf"
                               ? ""
                               : "line ends must be crlf or lf, not \"" + value + "\"";
                },
                "", ""));
    CLI::Option* headerOption =
        app.add_option("--header", header, "also write a header declaring the array and its size")
            ->type_name("FILE")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("INPUT", options.input, "the file to convert; - reads standard input")
        ->type_name("")
        ->required();
    CLI::Option* outputOption =
        app.add_option("OUTPUT", output,
                       "the C source to write; - writes standard output (default: INPUT up to its last\n"
                       "\".\" with \".C\"; standard output when INPUT is -)")
            ->type_name("");
    app.add_flag("--check", check,
                 "INPUT SOURCE: tell whether the array text SOURCE holds INPUT's bytes:\n"
                 "exit 0 if so, 1 with where they first differ");
    app.add_flag("--extract", extract, "SOURCE OUTPUT: write the bytes the array text SOURCE holds");
    CLI::Option* sizeOption =
        app.add_option("--size", size, "with --extract: the bytes' count, cutting the last element's padding")
            ->type_name("N")
            ->check(CLI::Validator(
                [](std::string& value) -> std::string {
                    return !value.empty() && value.size() <= 19 &&
                                   value.find_first_not_of("0123456789") == std::string::npos
                               ? ""
                               : "--size must be a number of bytes, not \"" + value + "\"";
                },
                "", ""));
    app.set_version_flag("--version", std::string(Program) + " (TABULIX) " + std::string(VersionNumber),
                         "show the version and exit");
    app.footer(
        "The array is named after OUTPUT's file name up to its first \".\" unless --name is given;\n"
        "--name is needed when the text goes to standard output. A regular OUTPUT is replaced only\n"
        "once the new text is complete. Exit status: 0 on success, 1 when a file step fails, 2 on a\n"
        "usage error.\n\n"
        "  tabulix-convert --check INPUT SOURCE\n"
        "  tabulix-convert --extract [--size N] SOURCE OUTPUT\n"
        "read an array text back. --check exits 0 when SOURCE holds INPUT's bytes, 1 where they\n"
        "differ, 2 when a file cannot be read or SOURCE is no array text as this program writes.");

    // CLI11 reads "--name=" (an empty value) as "--name" taking the next argument; an empty value given
    // this way must stay empty. CLI11 wants the arguments last first.
    std::vector<std::string> args;
    bool operandsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        operandsOnly = operandsOnly || arg == "--";
        if (!operandsOnly && arg.starts_with("--") && arg.find('=') == arg.size() - 1) {
            args.emplace_back(arg.substr(0, arg.size() - 1));
            args.emplace_back();
        } else {
            args.emplace_back(arg);
        }
    }
    std::reverse(args.begin(), args.end());
    try {
        app.parse(args);
    } catch (const CLI::Success& e) {
        return app.exit(e);  // help or version, on standard output
    } catch (const CLI::ExtrasError& e) {
        if (const auto option = UnknownOption(app.remaining(), argc, argv))
            return UsageError("unrecognized option '" + *option + "'");
        return UsageError(e.what());
    } catch (const CLI::ParseError& e) {
        return UsageError(e.what());
    }

    if (check || extract) {
        const char* mode = check ? "--check" : "--extract";
        if (check && extract)
            return UsageError("--check and --extract cannot go together");
        for (const CLI::Option* conversion :
             {widthOption, nameOption, constOption, lineEndsOption, headerOption})
            if (conversion->count() > 0)
                return UsageError(conversion->get_name() + " does not go with " + mode);
        if (check && sizeOption->count() > 0)
            return UsageError("--size goes with --extract only");
        if (outputOption->count() == 0)
            return UsageError(check ? "--check needs INPUT and SOURCE" : "--extract needs SOURCE and OUTPUT");
        if (check && options.input == "-" && output == "-")
            return UsageError("INPUT and SOURCE cannot both be standard input");
        cli::ReadBack run{check ? cli::ReadBack::Mode::Check : cli::ReadBack::Mode::Extract, options.input,
                          output, std::nullopt};
        if (sizeOption->count() > 0)
            run.size = std::stoull(size);
        return run;
    }
    if (sizeOption->count() > 0)
        return UsageError("--size goes with --extract only");

    options.width = SettleWidth(std::stoi(width));  // 1, 2 or 4, as checked above
    options.lineEnd = lineEnds == "lf" ? LineEnd::Lf : LineEnd::CrLf;
    if (headerOption->count() > 0)
        options.header = header;
    if (outputOption->count() > 0)
        options.output = output;
    else
        options.output = options.input == "-" ? "-" : DefaultOutputName(options.input);
    if (nameOption->count() > 0) {
        options.name = name;
    } else if (options.output == "-") {
        return UsageError("--name is needed when the array goes to standard output");
    } else {
        // No prompt shows this name to be corrected, so one that would not compile is refused.
        options.name = IdentifierFor(options.output);
        if (const char* fault = cli::ArrayNameFault(options.name))
            return UsageError("\"" + options.output + "\" would name the array \"" + options.name +
                              "\", which " + fault + "; give --name");
    }
    if (options.header && *options.header == "-" && options.output == "-")
        return UsageError("--header and OUTPUT cannot both be standard output");
    // Compared by the files they name, through links and whatever the spelling.
    const auto input = cli::IdentityOf(options.input, STDIN_FILENO);
    const auto outputFile = cli::IdentityOf(options.output, STDOUT_FILENO);
    if (options.header) {
        const auto headerFile = cli::IdentityOf(*options.header, STDOUT_FILENO);
        if (headerFile && headerFile == outputFile)
            return UsageError("--header must not name OUTPUT");
        if (headerFile && headerFile == input)
            return UsageError("--header must not name INPUT");
    }
    if (outputOption->count() == 0 && input && input == outputFile)
        return UsageError("the default OUTPUT is INPUT itself; give OUTPUT");
    return options;
}

void WriteOutputs(const Options& options, const InputBytes& input) {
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
    InStep(ShownOutput(outputPath), "cannot write the output", [&] {
        const ArrayHead head{.constant = options.constant,
                             .declaredFirst = options.constant || options.header};
        WriteArraySource(output->Text(), input.Data(), input.Size(), options.width, name, head,
                         options.lineEnd);
        output->Close();
    });
    if (header) {
        const std::string& path = *options.header;
        InStep(ShownOutput(path), "cannot write the header", [&] {
            WriteArrayHeader(header->Text(), input.Size(), options.width, name, options.constant,
                             cli::HeaderGuard(path == "-" ? name + ".h" : path), options.lineEnd);
            header->Close();
        });
    }
    // Both go in place or neither: a failed OUTPUT puts the old header back.
    cli::Replacement replacement;
    if (header)
        InStep(ShownOutput(*options.header), "cannot replace the header",
               [&] { replacement.Commit(*header); });
    InStep(ShownOutput(outputPath), "cannot replace the output", [&] { replacement.CommitLast(*output); });
    replacement.Done();
}

// The steps in their order, each checked as it runs, so the first to fail is the failure told: the
// input is read whole and closed before any output is created.
void Convert(const Options& options) {
    const bool fromStdin = options.input == "-";
    const InputBytes input = InStep(ShownInput(options.input), "cannot read the input", [&] {
        return fromStdin ? ReadWholeDescriptor(STDIN_FILENO) : ReadAnyFile(options.input);
    });
    WriteOutputs(options, input);
}

}  // namespace

int main(int argc, char** argv) {
    std::variant<Options, cli::ReadBack, int> parsed = Parse(argc, argv);
    if (const int* status = std::get_if<int>(&parsed))
        return *status;
    cli::InstallSignalCleanup();
    if (const cli::ReadBack* run = std::get_if<cli::ReadBack>(&parsed))
        return cli::RunReadBack(*run);
    try {
        Convert(std::get<Options>(parsed));
    } catch (const std::exception& e) {
        // A StepFailure, or (rarely) memory for a name or a message: either way the temporary files have
        // been removed on the way out.
        std::fprintf(stderr, "%s: %s\n", Program.data(), e.what());
        return ExitFailure;
    }
    return 0;
}
