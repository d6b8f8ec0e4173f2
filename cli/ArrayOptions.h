#pragma once
// The command line as typed, before any check of its meaning, and the array's own options (--form,
// --static, --char, --zero-terminated, --rows-only, --align): declared, then settled into Options with
// the combinations that make no sense refused. CommandLine.cpp reads the rest.

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

#include "cli/CommandLine.h"

namespace tabulix::cli {

// An option's value as typed, and whether it was given at all.
struct Value {
    std::string text;
    CLI::Option* option = nullptr;
    bool Given() const { return option->count() > 0; }
};

// The command line as typed, before any check of its meaning. CLI11 holds references into it.
struct Given {
    std::string input;
    Value output, width, name, lineEnds, header, size, form;
    bool constant = false, check = false, extract = false;
    // The array's own options: --static, --char, --zero-terminated, --rows-only, --align.
    bool internal = false, chars = false, zeroTerminated = false, rowsOnly = false;
    Value align;
};

// A check of one option's value: fault says why a value is refused, or returns "" for one it takes.
CLI::Validator Accepting(std::function<std::string(const std::string&)> fault);

// How Declare adds an option with a value: its names, where the value goes, its type's name and help.
using DeclareValued = std::function<CLI::Option*(const char*, Value&, const char*, const char*)>;

// --static, --char, --zero-terminated, --rows-only and --align, as Declare lists them.
void DeclareArrayOptions(CLI::App& app, Given& given, const DeclareValued& valued);

// The string form holds bytes: width 1, whatever the default, and no other width given.
void SettleForm(const Given& given, Options& options);

// The array's own options into options, refusing the combinations that make no sense; the width they
// imply. Before the array's name is taken: the rows alone need none.
void ArrayOptionsOf(const Given& given, Options& options);

}  // namespace tabulix::cli
