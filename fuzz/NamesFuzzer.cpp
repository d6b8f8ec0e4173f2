// The name rules on any bytes: the default output name changes the file-name part's extension only, the
// identifier is a piece of the file name before any ".", every include guard is a name the command line
// would accept for an array, and a name it accepts is made of identifier characters.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/format/ArrayNames.h"
#include "convert/format/PathNames.h"

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

bool IsIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string_view FileName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void DefaultName(std::string_view input) {
    const std::string output = tabulix::DefaultOutputName(input);
    Check(output.ends_with(".C"));
    // What stands before ".C" is the input, or the input cut at a "." of its file name.
    const std::string_view kept = std::string_view(output).substr(0, output.size() - 2);
    Check(input.starts_with(kept));
    const std::string_view name = FileName(input);
    const std::size_t nameStart = input.size() - name.size();
    Check(kept.size() >= nameStart);  // the folders stay whole
    const std::string_view cut = input.substr(kept.size());
    // A name's leading dots begin no extension; the extension is from the last "." after them.
    const std::size_t stem = name.find_first_not_of('.');
    const bool hasExtension =
        stem != std::string_view::npos && name.find('.', stem) != std::string_view::npos;
    if (hasExtension)
        Check(cut.starts_with('.') && cut.find('.', 1) == std::string_view::npos &&
              kept.size() > nameStart + stem);
    else
        Check(cut.empty());
}

void Identifier(std::string_view outputPath) {
    const std::string_view identifier = tabulix::IdentifierFor(outputPath);
    const std::string_view name = FileName(outputPath);
    Check(name.starts_with(identifier));
    Check(identifier.find('.') == std::string_view::npos);
    Check(identifier.size() == name.size() || name[identifier.size()] == '.');
}

void ArrayNameAndGuard(std::string_view text) {
    if (!tabulix::IsArrayName(text))
        return;
    Check(!text.empty() && !(text[0] >= '0' && text[0] <= '9'));
    for (const char c : text)
        Check(IsIdentifierChar(c));
    // One guard per array name, and an identifier itself.
    const std::string guard = tabulix::HeaderGuard(text);
    Check(guard.starts_with("TABULIX_") && guard.ends_with("_H") &&
          guard.substr(8, guard.size() - 10) == text);
    Check(tabulix::IsArrayName(guard));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    DefaultName(text);
    Identifier(text);
    Identifier(tabulix::DefaultOutputName(text));
    ArrayNameAndGuard(text);
    return 0;
}
