#include "cli/ArrayOptions.h"

#include <cstdint>
#include <string>
#include <utility>

#include "cli/Arguments.h"
#include "convert/format/ElementWidth.h"

namespace tabulix::cli {

namespace {

// The largest --align: what an ELF object file holds (gcc refuses more for a static object).
constexpr std::uint64_t MaxAlignment = std::uint64_t{1} << 28;

}  // namespace

CLI::Validator Accepting(std::function<std::string(const std::string&)> fault) {
    return CLI::Validator([fault = std::move(fault)](std::string& value) { return fault(value); }, "", "");
}

void DeclareArrayOptions(CLI::App& app, Given& given, const DeclareValued& valued) {
    app.add_flag("--static", given.internal, "make the array static, for text included into one file");
    app.add_flag("--char", given.chars, "elements of type char, written as '\\xHH' (width 1)");
    app.add_flag("--zero-terminated", given.zeroTerminated,
                 "one zero byte after the bytes, not in the header's size (width 1)");
    app.add_flag("--rows-only", given.rowsOnly, "only the element lines, for an initializer of one's own");
    valued("--align", given.align, "N", "align the array to N bytes, a power of two")
        ->check(Accepting([](const std::string& value) -> std::string {
            const bool digits = !value.empty() && value.size() <= 9 &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            const std::uint64_t n = digits ? std::stoull(value) : 0;
            return n != 0 && (n & (n - 1)) == 0 && n <= MaxAlignment && value[0] != '0'
                       ? ""
                       : "alignment must be a power of two from 1 to " + std::to_string(MaxAlignment) +
                             ", not \"" + value + "\"";
        }));
}

void SettleForm(const Given& given, Options& options) {
    if (!given.form.Given() || given.form.text == "array")
        return;
    if (given.width.Given() && given.width.text != "1")
        throw UsageFault("--form string writes one byte to an element: --width must be 1, not " +
                         given.width.text);
    options.form = ArrayForm::String;
    options.width = ElementWidth::One;
}

void ArrayOptionsOf(const Given& given, Options& options) {
    if (given.rowsOnly) {
        const std::pair<bool, const char*> declaring[] = {{given.header.Given(), "--header"},
                                                          {given.internal, "--static"},
                                                          {given.align.Given(), "--align"},
                                                          {given.constant, "--const"},
                                                          {given.name.Given(), "--name"}};
        for (const auto& [isGiven, option] : declaring)
            if (isGiven)
                throw UsageFault("--rows-only does not go with " + std::string(option) +
                                 ": the rows alone have no declaration");
        // The literal's lines are no initializer list, and the pragmas that keep -Wpedantic quiet about
        // a long literal must stand around the declaration, which would be the user's.
        if (options.form == ArrayForm::String)
            throw UsageFault(
                "--rows-only does not go with --form string: the literal needs the declaration "
                "and the pragmas around it");
    }
    if (given.internal && given.header.Given())
        throw UsageFault(
            "--static does not go with --header: the header's extern declaration and a static definition "
            "clash");
    // Both are of bytes: they imply width 1, and refuse another.
    for (const auto& [isGiven, option] :
         {std::pair{given.chars, "--char"}, std::pair{given.zeroTerminated, "--zero-terminated"}}) {
        if (!isGiven)
            continue;
        if (given.width.Given() && given.width.text != "1")
            throw UsageFault(std::string(option) + " does not go with --width " + given.width.text +
                             ": it is for elements of one byte");
        options.width = ElementWidth::One;
    }
    options.internal = given.internal;
    options.charElements = given.chars;
    // The string form's literal ends in its zero already: the text stays as it is.
    options.zeroTerminated = given.zeroTerminated && options.form != ArrayForm::String;
    options.rowsOnly = given.rowsOnly;
    if (given.align.Given()) {
        options.alignment = static_cast<std::uint32_t>(std::stoul(given.align.text));  // as checked
        // C and C++ refuse an alignment below the element type's own.
        if (options.alignment < static_cast<std::uint32_t>(Bytes(options.width)))
            throw UsageFault("--align " + given.align.text + " is less than the " +
                             std::to_string(Bytes(options.width)) + " bytes of an element");
    }
}

}  // namespace tabulix::cli
