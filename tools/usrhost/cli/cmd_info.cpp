// usrhost info: a module's declaration as a table.
#include <iostream>

#include "tools/usrhost/cli/cli_support.hpp"
#include "tools/usrhost/cli/commands.hpp"
#include "tools/usrhost/cli/describe_text.hpp"

namespace usrhost {

// info: the path is held in a shared string that both the option and the action capture, so the
// value parsed later is the one the action reads.
Command AddInfoCommand(CLI::App& app) {
  auto file = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand("info", "Print a module's declaration as a table");
  cmd->add_option("file", *file, "the .usr file")->required()->check(NamesAFile());
  cmd->footer("Example: usrhost info Vek_Random.usr");
  return {cmd, [file] {
            PluginLibrary library;
            ModuleDescription module;
            // Any status other than Ok from OpenModule, misuse included, ends the command before
            // anything is printed.
            if (const int status = OpenModule(*file, library, module); status != hostkit::kExitOk) return status;
            PrintDeclaration(std::cout, library, module);
            return static_cast<int>(hostkit::kExitOk);
          }};
}

}  // namespace usrhost
