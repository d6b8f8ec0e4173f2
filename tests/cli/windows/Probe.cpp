// A Windows program the tests run as a child, to see the command line's Windows pieces from outside as a
// user's shell would: PROBE MODE [ARGUMENT...]
//   arguments      writes its arguments (from the wide command line, in UTF-8), each ended by a NUL
//   copy           copies standard input to standard output
//   input          copies standard input, read as the core reads an input, to standard output, after a
//                  line with the size it announced
//   text STREAM T  writes T to "stdout" or "stderr" as the command line writes its messages
//   console T F    writes T to the console it is given, then writes what the console shows from where
//                  the text began to that line's end (UTF-8) to the file F
// Exit status 0 when done, 1 when a write failed, 2 on a usage error.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/windows/Console.h"
#include "convert/files/InputFile.h"
#include "convert/files/windows/WideText.h"

namespace {

using namespace tabulix;

int Console(const std::string& text, const std::string& shownFile) {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO before{};
    if (!::GetConsoleScreenBufferInfo(out, &before) || !cli::WriteText(stdout, text))
        return 1;
    std::wstring shown(static_cast<std::size_t>(before.dwSize.X - before.dwCursorPosition.X), L' ');
    DWORD read = 0;
    if (!::ReadConsoleOutputCharacterW(out, shown.data(), static_cast<DWORD>(shown.size()),
                                       before.dwCursorPosition, &read))
        return 1;
    shown.resize(read);
    shown.erase(shown.find_last_not_of(L' ') + 1);
    std::ofstream file(std::filesystem::path(WideFromUtf8(shownFile)), std::ios::binary);
    file << Utf8FromWide(shown);
    return file.good() ? 0 : 1;
}

}  // namespace

int main() {
    cli::MakeStandardStreamsBinary();
    const std::vector<std::string> args = cli::Utf8Arguments();
    const std::string mode = args.size() > 1 ? args[1] : "";
    if (mode == "arguments") {
        for (const std::string& arg : args)
            std::fwrite(arg.c_str(), 1, arg.size() + 1, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (mode == "copy") {
        std::vector<char> buffer(1 << 16);
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), stdin)) > 0;)
            if (std::fwrite(buffer.data(), 1, n, stdout) != n)
                return 1;
        return std::ferror(stdin) || std::fflush(stdout) != 0 ? 1 : 0;
    }
    if (mode == "input") {
        InputFile input = InputFile::StandardInput();
        std::printf("%llu\n", static_cast<unsigned long long>(input.AnnouncedSize()));
        std::vector<unsigned char> buffer(1 << 16);
        for (std::size_t n; (n = input.Read(buffer.data(), buffer.size())) > 0;)
            if (std::fwrite(buffer.data(), 1, n, stdout) != n)
                return 1;
        input.Close();
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (mode == "text" && args.size() == 4)
        return cli::WriteText(args[2] == "stderr" ? stderr : stdout, args[3]) ? 0 : 1;
    if (mode == "console" && args.size() == 4)
        return Console(args[2], args[3]);
    return 2;
}
