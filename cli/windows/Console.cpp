/*
 * Moves text between Windows, which holds it as UTF-16, and the program, which holds it as UTF-8.
 * Arguments are converted from the process's command line. Output is converted back only for a
 * console; elsewhere it passes through the C stream as bytes, and its line ends stay unchanged
 * only once the streams are in binary mode.
 */
#include "cli/windows/Console.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "convert/Errors.h"
#include "convert/files/windows/Descriptor.h"
#include "convert/files/windows/WideText.h"

namespace tabulix::cli {

std::vector<std::string> Utf8Arguments() {
    struct FreeLocal {
        void operator()(wchar_t** p) const noexcept { ::LocalFree(p); }
    };
    int count = 0;
    // One LocalFree releases the whole result, pointers and strings together, so each argument is
    // copied out before this goes.
    const std::unique_ptr<wchar_t*, FreeLocal> wide(::CommandLineToArgvW(::GetCommandLineW(), &count));
    std::vector<std::string> arguments;
    if (!wide)
        return arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        arguments.push_back(Utf8FromWide(wide.get()[i]));
    return arguments;
}

void MakeStandardStreamsBinary() {
    for (std::FILE* stream : {stdin, stdout, stderr})
        ::_setmode(::_fileno(stream), _O_BINARY);
}

bool WriteText(std::FILE* stream, std::string_view utf8) {
    // WriteConsoleW bypasses the stream's buffer, so text still held there would appear after this
    // one.
    if (std::fflush(stream) != 0)
        return false;
    const HANDLE handle = HandleOf(::_fileno(stream));
    DWORD mode = 0;
    // GetConsoleMode fails for files and pipes, which sends them down the byte route.
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode))
        return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() && std::fflush(stream) == 0;
    std::wstring wide;
    try {
        wide = WideFromUtf8(utf8);
    } catch (const EInOutError&) {
        // No UTF-8 (no text of the program's makes such): the bytes as they are.
        return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() && std::fflush(stream) == 0;
    }
    // Older consoles take a limited amount at a time: long texts go in pieces, never between the two
    // halves of a surrogate pair.
    constexpr std::size_t piece = 8192;
    for (std::size_t at = 0; at < wide.size();) {
        std::size_t size = std::min(piece, wide.size() - at);
        // With 10000 units left and a high surrogate at the 8192nd, this piece is 8191 long and
        // the pair opens the next.
        if (size < wide.size() - at && IS_HIGH_SURROGATE(wide[at + size - 1]))
            --size;
        DWORD written = 0;
        if (!::WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(size), &written, nullptr) ||
            written == 0)
            return false;
        at += written;
    }
    return true;
}

}  // namespace tabulix::cli
