#pragma once
// What the command line's entry asks of the system before anything else. On Windows: the console's
// handler (Ctrl+C, Ctrl+Break, the console's closing) before all, then the arguments in UTF-8 from the
// wide command line (argv holds them in the ANSI code page, "?" for what it lacks) and the standard
// streams in binary mode. linux/ProgramStart.cpp, windows/ProgramStart.cpp.

#include <string_view>

namespace tabulix::cli {

// May replace argc and argv by arguments that live to the program's end.
void StartProgram(int& argc, char**& argv);

// Whether an argument is the system's own way of asking any program for its help, besides --help:
// "/?" on Windows. None on POSIX, where "/?" is a path.
bool IsSystemHelpRequest(std::string_view argument);

}  // namespace tabulix::cli
