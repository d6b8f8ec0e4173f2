#include "cli/Arguments.h"

#include <string_view>

#include "cli/ProgramStart.h"

namespace tabulix::cli {

namespace {

bool EndsTheRun(const CLI::App& app, const CLI::Option* option) {
    return option == app.get_help_ptr() || option == app.get_version_ptr();
}

bool TakesValue(const CLI::Option* option) {
    return option->get_expected_min() > 0;
}

// One long option at argv[i]: --name, --name=VALUE or --name VALUE (i then moved to the value). Returns
// the option where it ends the run, and nullptr once it is added to options.
const CLI::Option* ReadLongOption(const CLI::App& app, int argc, char** argv, int& i,
                                  std::vector<std::string>& options) {
    const std::string_view arg = argv[i];
    const std::size_t equals = arg.find('=');
    const CLI::Option* option = app.get_option_no_throw(std::string(arg.substr(0, equals)));
    if (option == nullptr)
        throw UsageFault("unrecognized option '" + std::string(arg) + "'");
    if (!TakesValue(option) && equals != std::string_view::npos)
        throw UsageFault("option '" + option->get_name() + "' doesn't allow an argument");
    if (EndsTheRun(app, option))
        return option;
    options.push_back(option->get_name());
    if (TakesValue(option)) {
        if (equals != std::string_view::npos)
            options.emplace_back(arg.substr(equals + 1));
        else if (i + 1 < argc)
            options.emplace_back(argv[++i]);
        else
            throw UsageFault("option '" + option->get_name() + "' requires an argument");
    }
    return nullptr;
}

// Short options at argv[i], several to an argument; one that takes a value takes the rest of the
// argument or, when nothing is left, the next one (i then moved to it). Returns as ReadLongOption.
const CLI::Option* ReadShortOptions(const CLI::App& app, int argc, char** argv, int& i,
                                    std::vector<std::string>& options) {
    const std::string_view arg = argv[i];
    for (std::size_t at = 1; at < arg.size(); ++at) {
        const CLI::Option* option = app.get_option_no_throw(std::string{'-', arg[at]});
        if (option == nullptr)
            throw UsageFault(std::string("invalid option -- '") + arg[at] + "'");
        if (EndsTheRun(app, option))
            return option;
        options.push_back(option->get_name());
        if (TakesValue(option)) {
            if (at + 1 < arg.size())
                options.emplace_back(arg.substr(at + 1));
            else if (i + 1 < argc)
                options.emplace_back(argv[++i]);
            else
                throw UsageFault(std::string("option requires an argument -- '") + arg[at] + "'");
            break;
        }
    }
    return nullptr;
}

}  // namespace

std::vector<std::string> PlainArguments::ForCli11() const {
    std::vector<std::string> args(operands.rbegin(), operands.rend());
    args.emplace_back("--");
    args.insert(args.end(), options.rbegin(), options.rend());
    return args;
}

PlainArguments Plain(const CLI::App& app, int argc, char** argv) {
    std::vector<std::string> options;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            operands.insert(operands.end(), argv + i + 1, argv + argc);
            break;
        }
        if (IsSystemHelpRequest(arg))
            return {{app.get_help_ptr()->get_name()}, {}};
        if (arg.size() < 2 || arg[0] != '-') {
            operands.emplace_back(arg);
            continue;
        }
        const CLI::Option* ending = arg[1] == '-' ? ReadLongOption(app, argc, argv, i, options)
                                                  : ReadShortOptions(app, argc, argv, i, options);
        if (ending != nullptr)
            return {{ending->get_name()}, {}};
    }
    return {options, operands};
}

}  // namespace tabulix::cli
