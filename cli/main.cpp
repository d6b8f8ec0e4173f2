// tabulix-convert: the window's conversion for scripts and build systems. The save prompt answers with
// the OUTPUT argument (or accepts the proposed name), the width comes from --width.

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/ConvertFile.h"
#include "convert/Errors.h"
#include "convert/Version.h"

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

constexpr std::string_view Usage = "Usage: tabulix-convert [--width 1|2|4] INPUT [OUTPUT]\n";

constexpr std::string_view Help =
    "Writes C source defining one array that holds INPUT's bytes as unsigned hexadecimal\n"
    "elements of 1, 2 or 4 bytes, eight to a line, CR LF line ends.\n"
    "\n"
    "  -w, --width N   bytes per element: 1, 2 or 4 (default 4)\n"
    "  -h, --help      show this help and exit\n"
    "      --version   show the version and exit\n"
    "\n"
    "OUTPUT defaults to INPUT up to its last \".\" followed by \".C\". The array is named after\n"
    "OUTPUT's file name up to its first \".\". An existing OUTPUT is replaced.\n"
    "Exit status: 0 on success, 1 when a file step fails, 2 on a usage error.\n";

int UsageError(const std::string& why) {
    std::fprintf(stderr, "tabulix-convert: %s\n%.*s", why.c_str(), static_cast<int>(Usage.size()),
                 Usage.data());
    return ExitUsage;
}

std::optional<int> ParseWidth(std::string_view text) {
    if (text == "1")
        return 1;
    if (text == "2")
        return 2;
    if (text == "4")
        return 4;
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 4;
    std::vector<std::string> operands;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsDone || arg == "-" || arg.empty() || arg[0] != '-') {
            operands.emplace_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "-h" || arg == "--help") {
            std::printf("%.*s\n%.*s", static_cast<int>(Usage.size()), Usage.data(),
                        static_cast<int>(Help.size()), Help.data());
            return 0;
        } else if (arg == "--version") {
            std::printf("%.*s\n", static_cast<int>(tabulix::VersionText.size()), tabulix::VersionText.data());
            return 0;
        } else if (arg == "-w" || arg == "--width" || arg.starts_with("--width=")) {
            std::string_view value;
            if (arg.starts_with("--width=")) {
                value = arg.substr(std::strlen("--width="));
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                return UsageError("option " + std::string(arg) + " needs a width");
            }
            const std::optional<int> parsed = ParseWidth(value);
            if (!parsed)
                return UsageError("width must be 1, 2 or 4, not \"" + std::string(value) + "\"");
            width = *parsed;
        } else {
            return UsageError("unknown option " + std::string(arg));
        }
    }
    if (operands.empty())
        return UsageError("no INPUT given");
    if (operands.size() > 2)
        return UsageError("too many arguments");

    const std::optional<std::string> output =
        operands.size() == 2 ? std::optional<std::string>(operands[1]) : std::nullopt;
    try {
        tabulix::ConvertFile(
            operands[0], [&](const std::string& preset) { return output ? output : std::optional(preset); },
            [&] { return width; });
    } catch (const tabulix::EInOutError& e) {
        std::fprintf(stderr, "tabulix-convert: %s (code %d)\n", e.what(), e.Code());
        return ExitFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tabulix-convert: %s\n", e.what());
        return ExitFailure;
    }
    return 0;
}
