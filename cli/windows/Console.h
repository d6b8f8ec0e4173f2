#pragma once
// What the command line gets from Windows and gives to it besides files: its arguments, its standard
// streams and its messages. Windows only.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tabulix::cli {

// The program's arguments (the program's name first) in UTF-8, from the wide command line: main's argv
// holds them in the ANSI code page, with "?" for every character that page lacks.
std::vector<std::string> Utf8Arguments();

// Standard input, output and error in binary mode. The C runtime opens them in text mode, in which
// reading stops at the first 0x1A and turns CR LF into LF, and writing turns LF into CR LF.
void MakeStandardStreamsBinary();

// Writes a text (UTF-8) to standard output or error: to a console as wide characters, so that it reads
// right whatever the console's code page; redirected, its UTF-8 bytes unchanged. What the stream holds
// buffered goes first. Returns false where the text could not be written.
bool WriteText(std::FILE* stream, std::string_view utf8);

}  // namespace tabulix::cli
