// usrhost bench: the plug-in's costs through the host's services, against plain code in one run.
#include <iostream>

#include "tools/usrhost/cli/cli_support.hpp"
#include "tools/usrhost/cli/commands.hpp"
#include "tools/usrhost/cli/option_values.hpp"
#include "tools/usrhost/vek/timing.hpp"

namespace usrhost {

// Registers bench and returns the subcommand with its action; the options write into a shared
// Args, so their values outlive this call and are read when the action runs.
Command AddBenchCommand(CLI::App& app) {
  struct Args {
    std::string file, fpEnv;
    double seconds = 1.0;
  };
  auto args = std::make_shared<Args>();
  CLI::App* cmd = app.add_subcommand("bench", "Time the plug-in against the plain noise and the strict reference, in one run");
  cmd->add_option("file", args->file, "the .usr file")->required()->check(NamesAFile());
  cmd->add_option("--seconds", args->seconds, "time budget per measurement")->transform(NumberOption(0.01, 60.0, false))->capture_default_str();
  cmd->add_option("--fp-env", args->fpEnv, FpEnvHelp(false) + "; loaded for the whole measurement, as a host keeps it");
  cmd->footer("Example: usrhost bench Vek_Random.usr --seconds 2");
  return {cmd, [args] {
            std::string error;
            if (!ApplyFpEnvironment(args->fpEnv, error)) return Error(error);
            PluginLibrary library;
            ModuleDescription module;
            if (const int status = OpenModule(args->file, library, module); status != hostkit::kExitOk) return status;
            // The environment that ApplyFpEnvironment installed is read back here, because the
            // host environment is cleared below and the timing receives it as an argument instead.
            const std::optional<FpEnvironment> env = HostFpEnvironment();
            {
              // The calls timed are not checked one by one (that would be timed too): one checked
              // round of them first, so that a module that misuses the host is not timed at all.
              Instance checked(library, module);
              if (!checked.Start()) return Error("misuse: Create returned null"), static_cast<int>(hostkit::kExitMisuse);
              // The checked round sets every settable scalar to its initial value and runs one
              // process call, the same kinds of calls that are timed.
              for (const ParamDescription& p : module.params) {
                if (p.IsSettableScalar()) checked.Set(p.index, p.InitialValue());
              }
              checked.Process();
              if (!checked.misuse().empty()) return ReportMisuse(checked);
            }
            // The checking environment is dropped before timing; TimeModule gets env explicitly,
            // matching the option's help, which says it stays loaded for the whole measurement.
            SetHostFpEnvironment(std::nullopt);
            bool known = false;
            const std::vector<Timing> rows = TimeModule(library, module, args->seconds, env, known);
            // An empty result is treated like a failed Create in the checked round.
            if (rows.empty()) return Error("misuse: Create returned null"), static_cast<int>(hostkit::kExitMisuse);
            if (!known) {
              std::cout << "\"" << module.name << "\" is not a Vek module: usrhost has no plain code computing its values, "
                           "so it times what any module has, without a baseline.\n";
            }
            PrintTimings(std::cout, rows);
            int status = hostkit::kExitOk;
            // Each row with differing values gets its own error line, and the status is Failed if
            // any row does; the table has already been printed in full.
            for (const Timing& t : rows) {
              if (t.differing == 0) continue;
              Error(t.label + ": " + std::to_string(t.differing) + " of " + std::to_string(t.compared) +
                    " values differ between the plug-in and the plain code or the reference");
              status = hostkit::kExitFailed;
            }
            return status;
          }};
}

}  // namespace usrhost
