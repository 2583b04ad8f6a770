#pragma once
// The options that drive an instance, shared by `run` and `plot`: settings, presses, cycles, a
// sweep, a session file, and the host's floating-point environment.
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/usrhost/sessions/drive.hpp"
#include "tools/usrhost/sessions/names.hpp"

namespace usrhost {

struct DrivingArgs {
  std::string file;
  std::vector<std::string> sets, presses;
  int cycles = -1;  // -1: no -c given; -c 0 runs no cycle
  std::string sweep, session, fpEnv;
  bool noPress = false;
};

void AddDrivingOptions(CLI::App* command, DrivingArgs& args);

// The actions in the order they apply: the settings (-s), as the state a session starts from, then
// the session file, the presses and the cycles; and the sweep. Checks every name and value against
// the module (warnings go to stderr). On failure the error has been said and the result is false.
bool BuildActions(const DrivingArgs& args, const ModuleDescription& module, std::vector<Action>& actions,
                  std::optional<Sweep>& sweep);

// What the Vek modules do with a seed or a mode set to `typed`, said before the run; `where` ends
// each warning (" (-s \"Mode=5\")").
void WarnVekValue(const ModuleDescription& module, const ParamDescription& param, double typed,
                  const std::string& where);

}  // namespace usrhost
