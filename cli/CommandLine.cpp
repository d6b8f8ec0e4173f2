/*
 * Turns argv into the settled work of one run, or into an exit status where reading it ends the
 * run. Parse has CLI11 fill a Given with raw text and flags, checking single values on the way;
 * ReadBackOf or ConversionOf then judges them together and builds the result. Refusals travel as
 * UsageFault and become, in one place, a message and status 2. Paths are compared by the files
 * they name before the result is returned, so a clash ends the run before any conversion starts.
 */
#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/Arguments.h"
#include "cli/ArrayOptions.h"
#include "cli/ExitStatus.h"
#include "cli/FileIdentity.h"
#include "cli/ProgramStart.h"
#include "cli/Steps.h"
#include "convert/Version.h"
#include "convert/files/DeviceNames.h"
#include "convert/format/ArrayNames.h"
#include "convert/format/PathNames.h"

namespace tabulix::cli {

namespace {

// The options, their help and the checks of single values, in the order --help lists them.
void Declare(CLI::App& app, Given& given) {
    app.get_formatter()->column_width(22);
    app.set_help_flag("-h,--help", "show this help and exit");
    // The option is kept in value so that Value::Given can ask for its count after parsing. CLI11
    // refuses a repeated single value by default; TakeLast lets the later one win, so -w 1 -w 4
    // settles on 4.
    const auto valued = [&app](const char* names, Value& value, const char* type, const char* help) {
        value.option = app.add_option(names, value.text, help)
                           ->type_name(type)
                           ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        return value.option;
    };
    // A check returns "" to accept and the message to refuse. It runs while CLI11 parses, so
    // ConversionOf can hand the text to std::stoi: 3 or 04 never gets that far.
    valued("-w,--width", given.width, "N", "bytes per element: 1, 2 or 4 (default 4)")
        ->check(Accepting([](const std::string& value) -> std::string {
            return value == "1" || value == "2" || value == "4"
                       ? ""
                       : "width must be 1, 2 or 4, not \"" + value + "\"";
        }));
    valued("-n,--name", given.name, "NAME", "the array's name (a C identifier) instead of OUTPUT's")
        ->check(Accepting([](const std::string& value) -> std::string {
            const char* fault = ArrayNameFault(value);
            return fault ? "\"" + value + "\" " + fault : "";
        }));
    app.add_flag("--const", given.constant,
                 "declare the array const; it links from other files in C and C++ alike");
    valued("--line-ends", given.lineEnds, "END", "how lines end: crlf (the window's, the default) or lf")
        ->check(Accepting([](const std::string& value) -> std::string {
            return value == "crlf" || value == "lf" ? ""
                                                    : "line ends must be crlf or lf, not \"" + value + "\"";
        }));
    valued("--header", given.header, "FILE", "also write a header declaring the array and its size");
    valued("--form", given.form, "FORM",
           "array (the default) or string: the bytes as one string literal, which\n"
           "compilers read many times faster; width 1, the literal's zero kept")
        ->check(Accepting([](const std::string& value) -> std::string {
            return value == "array" || value == "string"
                       ? ""
                       : "form must be array or string, not \"" + value + "\"";
        }));
    DeclareArrayOptions(app, given, valued);
    app.add_option("INPUT", given.input, "the file to convert; - reads standard input")
        ->type_name("")
        ->required();
    // Not required, because a conversion can make a default name; ReadBackOf insists on it itself.
    // The option is kept for Given() to tell an OUTPUT left out from one that was typed.
    given.output.option = app.add_option("OUTPUT", given.output.text,
                                         "the C source to write; - writes standard output (default: INPUT up "
                                         "to its last\n\".\" with \".C\"; standard output when INPUT is -)")
                              ->type_name("");
    app.add_flag("--check", given.check,
                 "INPUT SOURCE: tell whether the array text SOURCE holds INPUT's bytes:\n"
                 "exit 0 if so, 1 with where they first differ");
    app.add_flag("--extract", given.extract, "SOURCE OUTPUT: write the bytes the array text SOURCE holds");
    valued("--size", given.size, "N",
           "the bytes' count (the header's NAME_SIZE): --check compares it too,\n"
           "--extract cuts the last element's padding to it")
        ->check(Accepting([](const std::string& value) -> std::string {
            // At most 19 digits: any such count fits in 64 bits.
            return !value.empty() && value.size() <= 19 &&
                           value.find_first_not_of("0123456789") == std::string::npos
                       ? ""
                       : "\"" + value + "\" is not a number of bytes";
        }));
    app.set_version_flag("--version", std::string(Program) + " (TABULIX) " + std::string(VersionNumber),
                         "show the version and exit");
    app.footer(
        "The array is named after OUTPUT's file name up to its first \".\" unless --name is given;\n"
        "--name is needed when the text goes to standard output. A regular OUTPUT is replaced only\n"
        "once the new text is complete; OUTPUT must not be INPUT. Exit status: 0 on success, 1 when\n"
        "a file step fails, 2 on a usage error.\n\n"
        "  tabulix-convert --check [--size N] INPUT SOURCE\n"
        "  tabulix-convert --extract [--size N] SOURCE OUTPUT\n"
        "read an array text back. --check exits 0 when SOURCE holds INPUT's bytes, 1 where they\n"
        "differ, 2 when a file cannot be read or SOURCE is no array text as this program writes.");
}

// An output that is the file it is made from would lose that file; refused, whatever the spellings,
// as other tools refuse to copy a file onto itself.
void RefuseTheSameFile(const std::string& from, const std::string& to) {
    // A source that does not exist yet (newName is set) has nothing to lose, so it is not refused
    // here. An empty identity on the other side differs from a present one, so a device or pipe
    // never counts as the same file. With "-" the open stream itself is looked at: input
    // redirected from a.bin with a.bin as OUTPUT is refused.
    const auto source = IdentityOf(from, STDIN_FILENO);
    if (!source || !source->newName.empty() || source != IdentityOf(to, STDOUT_FILENO))
        return;
    const auto quoted = [](const std::string& path, const char* stream) {
        return path == "-" ? std::string(stream) : "'" + path + "'";
    };
    throw UsageFault(quoted(from, "standard input") + " and " + quoted(to, "standard output") +
                     " are the same file");
}

// A name the system maps to a device (Windows' "con.h", "nul.c", "aux.bin") would read or write that
// device instead of a file (the console, a serial port): refused before anything is opened, with the
// device namespace's name, which asks for the device itself.
void RefuseDeviceName(const std::string& path) {
    if (path == "-")
        return;
    if (const std::optional<std::string> device = DeviceNameOf(path))
        throw UsageFault("'" + path + "' is the device " + *device +
                         ", not a file; for the device, give \\\\.\\" + *device);
}

// Builds the read-back from the two operands, whose roles depend on the mode: INPUT and SOURCE for
// --check, both read; SOURCE and OUTPUT for --extract. Option combinations are judged before the
// paths, so a wrong mix is told without looking at a file.
ReadBack ReadBackOf(const Given& given) {
    const bool check = given.check;
    if (given.check && given.extract)
        throw UsageFault("--check and --extract cannot go together");
    // The first given entry in this table's order is named, not the first typed: --check --const
    // -w 1 complains of --width. A new conversion option needs an entry here, or a read-back would
    // silently ignore it.
    const std::pair<bool, const char*> conversionOptions[] = {{given.width.Given(), "--width"},
                                                              {given.name.Given(), "--name"},
                                                              {given.constant, "--const"},
                                                              {given.lineEnds.Given(), "--line-ends"},
                                                              {given.header.Given(), "--header"},
                                                              {given.form.Given(), "--form"},
                                                              {given.internal, "--static"},
                                                              {given.chars, "--char"},
                                                              {given.zeroTerminated, "--zero-terminated"},
                                                              {given.rowsOnly, "--rows-only"},
                                                              {given.align.Given(), "--align"}};
    for (const auto& [isGiven, option] : conversionOptions)
        if (isGiven)
            throw UsageFault(std::string(option) + " does not go with " + (check ? "--check" : "--extract"));
    if (!given.output.Given())
        throw UsageFault(check ? "--check needs INPUT and SOURCE" : "--extract needs SOURCE and OUTPUT");
    // One stream cannot supply both texts. --extract may have "-" twice, since it reads one stream
    // and writes the other.
    if (check && given.input == "-" && given.output.text == "-")
        throw UsageFault("INPUT and SOURCE cannot both be standard input");
    RefuseDeviceName(given.input);
    RefuseDeviceName(given.output.text);
    // Only --extract writes to its second operand; --check reads both, so naming one file twice
    // loses nothing.
    if (!check)
        RefuseTheSameFile(given.input, given.output.text);
    ReadBack run{check ? ReadBack::Mode::Check : ReadBack::Mode::Extract, given.input, given.output.text,
                 std::nullopt};
    if (given.size.Given())
        run.size = std::stoull(given.size.text);  // digits only, as checked
    return run;
}

// The array's name: --name's, or OUTPUT's file name up to its first ".".
std::string ArrayNameOf(const Given& given, const std::string& output) {
    if (given.name.Given())
        return given.name.text;
    if (output == "-")
        throw UsageFault("--name is needed when the array goes to standard output");
    // No prompt shows this name to be corrected, so one that would not compile is refused.
    std::string name(IdentifierFor(output));
    if (const char* fault = ArrayNameFault(name))
        throw UsageFault("\"" + output + "\" would name the array \"" + name + "\", which " + fault +
                         "; give --name");
    return name;
}

// Files the conversion names twice: compared by the files they name, through links and whatever the
// spelling.
void RefuseClashes(const Given& given, const Options& options) {
    // Compared as text first: IdentityOf gives nothing for a terminal or a pipe, so two "-" there
    // would pass the comparison below.
    if (options.header && *options.header == "-" && options.output == "-")
        throw UsageFault("--header and OUTPUT cannot both be standard output");
    const auto input = IdentityOf(options.input, STDIN_FILENO);
    const auto outputFile = IdentityOf(options.output, STDOUT_FILENO);
    if (options.header) {
        const auto headerFile = IdentityOf(*options.header, STDOUT_FILENO);
        // Two empty optionals compare equal, so without the test for a value a header and an
        // OUTPUT that are both devices would be refused as one file. A header not yet written is
        // still caught: new.c and ./new.c have the same folder and the same newName.
        if (headerFile && headerFile == outputFile)
            throw UsageFault("--header must not name OUTPUT");
        if (headerFile && headerFile == input)
            throw UsageFault("--header must not name INPUT");
    }
    // Both branches keep INPUT from being overwritten, but a default the user never typed gets a
    // message asking for OUTPUT. It happens with an INPUT such as logo.C, whose default name is
    // logo.C again.
    if (given.output.Given())
        RefuseTheSameFile(options.input, options.output);
    else if (input && input == outputFile)
        throw UsageFault("the default OUTPUT is INPUT itself; give OUTPUT");
}

// Settles the options in an order that matters: the width before the form, which may replace it;
// the array's own options before the name, which --rows-only makes needless; OUTPUT before the
// name, which may come from it; and the clashes last, once the paths are final.
Options ConversionOf(const Given& given) {
    if (given.size.Given())
        throw UsageFault("--size goes with --check or --extract only");
    Options options;
    options.input = given.input;
    options.width = SettleWidth(std::stoi(given.width.Given() ? given.width.text : "4"));  // 1, 2 or 4
    SettleForm(given, options);
    options.constant = given.constant;
    options.lineEnd = given.lineEnds.text == "lf" ? LineEnd::Lf : LineEnd::CrLf;
    if (given.header.Given())
        options.header = given.header.text;
    ArrayOptionsOf(given, options);
    RefuseDeviceName(options.input);
    if (given.output.Given()) {
        options.output = given.output.text;
        RefuseDeviceName(options.output);
    } else {
        options.output = options.input == "-" ? "-" : DefaultOutputName(options.input);
        if (const std::optional<std::string> device = DeviceNameOf(options.output))
            throw UsageFault("the default OUTPUT '" + options.output + "' is the device " + *device +
                             ", not a file; give OUTPUT (\\\\.\\" + *device + " for the device)");
    }
    if (options.header)
        RefuseDeviceName(*options.header);
    if (!options.rowsOnly)
        options.name = ArrayNameOf(given, options.output);
    RefuseClashes(given, options);
    return options;
}

}  // namespace

// Runs the whole reading: plain arguments, CLI11's parse, then the checks across options. A
// UsageFault thrown inside an inner handler is not caught by the handlers beside it but by the
// outer one, so usage errors end the same way wherever they arise.
std::variant<Options, ReadBack, int> Parse(int argc, char** argv) {
    CLI::App app{
        "Writes C source defining one array that holds INPUT's bytes as unsigned hexadecimal\n"
        "elements of 1, 2 or 4 bytes, eight to a line, CR LF line ends (or LF).",
        std::string(Program)};
    // Declare gives CLI11 references into this object, so it must stay where it is until the parse
    // is over; a copy would not receive the values.
    Given given;
    Declare(app, given);
    try {
        const PlainArguments plain = Plain(app, argc, argv);
        try {
            // Success and ExtrasError derive from ParseError, so their handlers must come first,
            // or asking for help would end as a usage error. Operands count from 0: in a.bin a.c
            // b.c, at(2) is b.c, the first one too many.
            app.parse(plain.ForCli11());
        } catch (const CLI::Success& e) {
            // Help or version, into standard output's buffer only: written and checked at the run's end
            // (CLI11 would flush the version itself, and a failure's cause would be lost).
            std::ostringstream text;
            const int status = app.exit(e, text);
            std::fputs(text.str().c_str(), stdout);
            return status;
        } catch (const CLI::ExtrasError&) {
            // Every option is known by now: what is left over is operands, beyond INPUT and OUTPUT.
            throw UsageFault("extra operand '" + plain.operands.at(2) + "'");
        } catch (const CLI::ParseError& e) {
            // Thrown on as a UsageFault so that the run ends with status 2, not with CLI11's own
            // exit code.
            throw UsageFault(e.what());
        }
        if (given.check || given.extract)
            return ReadBackOf(given);
        return ConversionOf(given);
    } catch (const UsageFault& fault) {
        Complain(std::string(fault.what()) + "\nTry '" + std::string(Program) +
                 " --help' for more information.");
        return ExitUsage;
    }
}

}  // namespace tabulix::cli
