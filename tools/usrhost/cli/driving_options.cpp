/*
 * Registers the options that drive an instance on a CLI11 command, then turns the parsed
 * `DrivingArgs` into an ordered list of actions and an optional sweep for one module.
 * `BuildActions` appends the -s settings first, then the session file's actions, then one press
 * action per -p, then a single cycle action if -c was given. Nothing is returned until
 * `CheckActions` accepts the list. Vek seed and mode warnings are then said for each setting whose
 * target names a parameter.
 */
#include "tools/usrhost/cli/driving_options.hpp"

#include "tools/usrhost/cli/cli_support.hpp"
#include "tools/usrhost/cli/option_values.hpp"
#include "tools/usrhost/sessions/session_file.hpp"
#include "tools/usrhost/vek/vek_mode.hpp"
#include "tools/usrhost/vek/vek_seed.hpp"

namespace usrhost {

void AddDrivingOptions(CLI::App* cmd, DrivingArgs& args) {
  cmd->add_option("file", args.file, "the .usr file")->required()->check(NamesAFile());
  cmd->add_option("-s,--set", args.sets,
                  "set a parameter: \"CAPTION=VALUE\" or INDEX=VALUE, in order, before a --session (its starting state); a "
                  "List also takes its choice's text")
      ->type_name("NAME=VALUE");
  cmd->add_option("-p,--press", args.presses, "send a button's message (after the settings)");
  // The transform runs before CLI11 converts the text, so CLI11 only ever sees a plain decimal;
  // without -c, `cycles` keeps -1 and no cycle action is added.
  cmd->add_option("-c,--cycles", args.cycles,
                  "processing cycles to run after the presses, 0 (none) to 1000000000 (default: one, unless a sweep or session "
                  "says what to run)")
      ->transform(NumberOption(0, kMaxCycles, true))
      ->type_name("COUNT");
  cmd->add_option("--sweep", args.sweep,
                  "NAME=FROM:TO:STEP: set the value and run one cycle, for each value; at most a million steps")
      ->type_name("NAME=FROM:TO:STEP");
  cmd->add_option("--session", args.session,
                  "a file of actions, one a line: set NAME=VALUE, press NAME, cycle [K], dump; # comments; - is "
                  "standard input")
      ->check(NamesAFile());
  cmd->add_flag("--no-press", args.noPress, "do not press the module's buttons when no --press is given");
  cmd->add_option("--fp-env", args.fpEnv, FpEnvHelp(false));
}

bool BuildActions(const DrivingArgs& args, const ModuleDescription& module, std::vector<Action>& actions,
                  std::optional<Sweep>& sweep) {
  std::string error;
  for (const std::string& s : args.sets) {
    std::optional<Action> a;
    // Each -s goes through the session parser as a "set" line, so -s and a session's set lines
    // share one syntax; the comma expression says the error, then returns false.
    if (!ParseSessionLine("set " + s, a, error, &module)) return Error("-s \"" + s + "\": " + error), false;
    // The origin ends later warnings, for example ` (-s "Mode=5")`.
    a->origin = "-s \"" + s + "\"";
    actions.push_back(*a);
  }
  // The session's actions come after the settings, so the settings are the state the session
  // starts from.
  if (!args.session.empty() && !ReadSessionFile(args.session, actions, error, nullptr, &module)) return Error(error), false;
  for (const std::string& p : args.presses) actions.push_back({Action::kPress, p, 0.0f, 1, "-p \"" + p + "\""});
  // `-c 0` still adds a cycle action, with a count of 0; only the -1 default adds none.
  if (args.cycles >= 0) actions.push_back({Action::kCycle, "", 0.0f, args.cycles, "--cycles"});
  if (!args.sweep.empty()) {
    Sweep s;
    if (!ParseSweep(args.sweep, s, error)) return Error(error), false;
    sweep = s;
  }
  std::vector<std::string> warnings;
  if (!CheckActions(module, actions, sweep, warnings, error)) return Error(error), false;
  for (const std::string& w : warnings) Warn(w);
  for (const Action& a : actions) {
    // Only set actions whose target resolves to a parameter index reach the Vek check; presses,
    // cycles and unknown names are skipped.
    const int32_t index = a.kind == Action::kSet ? module.Find(a.target) : -1;
    if (index < 0) continue;
    // The typed double is judged when there is one; a NaN `typed` falls back to the action's
    // stored value.
    WarnVekValue(module, module.params[static_cast<size_t>(index)], std::isnan(a.typed) ? a.value : a.typed,
                 a.origin.empty() ? "" : " (" + a.origin + ")");
  }
  return true;
}

void WarnVekValue(const ModuleDescription& module, const ParamDescription& param, double typed,
                  const std::string& where) {
  // `sent` is the typed value rounded through float, which is what the module receives. The mode
  // warning judges that, and the seed warning judges the value as written.
  const double sent = static_cast<float>(typed);
  for (const std::string& w : {SeedWarning(param, typed), ModeWarning(module, param, sent)}) {
    if (!w.empty()) Warn(w + where);
  }
}

}  // namespace usrhost
