// usrhost: loads module libraries and drives them as the host application does.
#include <algorithm>
#include <exception>
#include <iostream>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/usrhost/cli/cli_support.hpp"
#include "tools/usrhost/cli/commands.hpp"
#include "tools/usrhost/cli/parse_errors.hpp"
#include "tools/usrhost/standin/load_probe.hpp"
#include "tools/usrhost/standin/process_guard.hpp"
#include "tools/usrhost/standin/text_io.hpp"
#include "tools/usrhost/version.hpp"

using namespace usrhost;

int main(int argc, char** argv) {
  try {
    GuardProcess();
    StandardStreamsAsBytes();
    std::vector<std::string> args = Utf8Arguments(argc, argv);
    const std::string self = args.empty() ? "usrhost" : args.front();
    if (!args.empty()) args.erase(args.begin());
#if defined(_WIN32)
    // This program started again as a copy that loads a module first (no command a user types).
    if (args.size() == 2 && args.front() == kLoadProbeCommand) return RunLoadProbe(args.back());
#endif

    CLI::App app{"usrhost: load .usr module libraries and drive them as the host does", "usrhost"};
    app.set_version_flag("--version", std::string("usrhost ") + kVersion);
    app.require_subcommand(1);
    // Paths such as /tmp/a.usr are arguments, also in the Windows build (run under wine).
    app.allow_windows_style_options(false);
    app.footer(
        "Exit status: 0 success; 1 a check or comparison failed; 2 usage or input error (bad options, a file\n"
        "that cannot be read, loaded, parsed or written); 3 the module misused the host.\n"
        "A plug-in named without a folder is the file in the current folder. 'usrhost COMMAND --help'\n"
        "(or 'usrhost help COMMAND') explains each command.");

    const std::vector<Command> commands = {AddInfoCommand(app),   AddRunCommand(app),
                                           AddPlotCommand(app),   AddRecordCommand(app),
                                           AddCompareCommand(app), AddValidateCommand(app, self.c_str()),
                                           AddBenchCommand(app)};
    // "help" is answered before parsing; declared so that --help lists it and "help help" explains it.
    app.add_subcommand("help", "Print what --help prints: 'usrhost help COMMAND' is 'usrhost COMMAND --help'");
    std::vector<std::string> names = {"help"};
    for (const Command& c : commands) names.push_back(c.cli->get_name());

    // "help" and "help COMMAND" print what --help prints.
    if (!args.empty() && args.front() == "help") {
      args.erase(args.begin());
      if (args.size() > 1) args.resize(1);
      args.push_back("--help");
    }
    if (!args.empty() && args.front().rfind("-", 0) != 0 &&
        std::find(names.begin(), names.end(), args.front()) == names.end()) {
      return Error("no command \"" + args.front() + "\"" + DidYouMean(args.front(), names) + " (see usrhost --help)");
    }

    // (CLI11 takes a vector last argument first.)
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
      app.parse(reversed);
    } catch (const CLI::ParseError& e) {
      if (e.get_exit_code() == 0) return FinishOutput(app.exit(e));  // --help, --version
      return Error(ParseFailureText(app, e));
    }
    for (const Command& command : commands) {
      if (command.cli->parsed()) return FinishOutput(command.run());
    }
    return hostkit::kExitUsage;
  } catch (const std::exception& e) {
    // Nothing may end the tool through the runtime's terminate handler.
    return Error(std::string("unexpected error: ") + e.what());
  }
}
