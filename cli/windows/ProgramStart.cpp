#include "cli/ProgramStart.h"

#include <string>
#include <vector>

#include "cli/windows/Console.h"
#include "convert/files/SignalCleanup.h"

namespace tabulix::cli {

void StartProgram(int& argc, char**& argv) {
    // The console's handler first: until it is set, Ctrl+C ends the program by the system's default,
    // which under wine (8.0) exits with 0, a success, having written nothing.
    tabulix::InstallSignalCleanup();
    static std::vector<std::string> arguments = Utf8Arguments();
    static std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    argc = static_cast<int>(arguments.size());
    argv = pointers.data();
    MakeStandardStreamsBinary();
}

bool IsSystemHelpRequest(std::string_view argument) {
    return argument == "/?";
}

}  // namespace tabulix::cli
