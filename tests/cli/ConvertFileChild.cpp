// The window's conversion (ConvertFile) of INPUT into OUTPUT at width 4, as a program of its own, so
// that tests can preload a fault shim into it (tests/cli/FailCall.c): exit 0, or 1 with the failure's
// code and the system's error number on standard error ("CODE ERRNO").

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "convert/ConvertFile.h"
#include "convert/Errors.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: convert-file-child INPUT OUTPUT\n", stderr);
        return 2;
    }
    const std::string output = argv[2];
    try {
        tabulix::ConvertFile(
            argv[1], [&](const std::string&) { return std::optional(output); }, [] { return 4; });
    } catch (const tabulix::EInOutError& e) {
        std::fprintf(stderr, "%d %d\n", e.Code(), e.SystemError());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 0;
}
