#pragma once
// The arguments read as other tools read theirs (getopt_long), into the plainest form CLI11 reads, so
// that CLI11 has nothing to guess and the faults those tools tell first are told first.

#include <CLI/CLI.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace tabulix::cli {

// A command line that is wrong; what() says why.
class UsageFault : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The arguments with every option by its long name with its value as the next argument, then "--" and
// the operands.
struct PlainArguments {
    std::vector<std::string> options;
    std::vector<std::string> operands;
    // As CLI11 takes them: last first.
    std::vector<std::string> ForCli11() const;
};

// Reads argv's arguments against app's options. CLI11 would take "--name=" to want the next argument
// and a value given to a flag as the flag's truth; here the faults are told in the order typed (an
// unknown option, an option without its value, a value for a flag) as UsageFault. A help or version
// option ends the reading where it stands, as it ends the run: it is then all the result holds.
PlainArguments Plain(const CLI::App& app, int argc, char** argv);

}  // namespace tabulix::cli
