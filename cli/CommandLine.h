#pragma once
// The command line read into what the run is to do: a conversion, a reading back, or nothing more.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "cli/ReadBack.h"
#include "convert/format/ArrayWriter.h"
#include "convert/format/ElementWidth.h"
#include "convert/format/LineEnd.h"

namespace tabulix::cli {

// A conversion, every option settled.
struct Options {
    std::string input;
    std::string output;  // "-" for standard output
    ElementWidth width = ElementWidth::Four;
    std::string name;  // the array's: --name, or taken from OUTPUT
    bool constant = false;
    LineEnd lineEnd = LineEnd::CrLf;
    std::optional<std::string> header;
    ArrayForm form = ArrayForm::Array;  // --form; String has width One
    // --static, --char, --zero-terminated, --rows-only and --align.
    bool internal = false;
    bool charElements = false;
    bool zeroTerminated = false;
    bool rowsOnly = false;
    std::uint32_t alignment = 0;  // none
};

// What the command line asks for, or the exit status when reading it ends the run: 0 after the help or
// the version (on standard output), 2 after a usage error (told on standard error, then the pointer to
// --help), as other tools tell theirs.
std::variant<Options, ReadBack, int> Parse(int argc, char** argv);

}  // namespace tabulix::cli
