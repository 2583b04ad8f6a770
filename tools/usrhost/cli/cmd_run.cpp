// usrhost run: an instance driven through settings, presses, cycles or a sweep; its outputs printed.
#include "tools/usrhost/cli/cli_support.hpp"
#include "tools/usrhost/cli/commands.hpp"
#include "tools/usrhost/cli/driving_options.hpp"
#include "tools/usrhost/cli/option_values.hpp"
#include "tools/usrhost/sessions/output_formats.hpp"

namespace usrhost {

// run: opens the output before loading the module, builds the action list from the driving
// options, adds the presses and cycle a host would run, drives one instance and writes its
// snapshots in the chosen format.
Command AddRunCommand(CLI::App& app) {
  struct Args {
    DrivingArgs drive;
    std::string format = "table", output = "-";
  };
  auto args = std::make_shared<Args>();
  CLI::App* cmd = app.add_subcommand(
      "run", "Create an instance, apply settings and actions, print its outputs. Unless told otherwise it "
             "computes as a host would: the buttons are pressed after the settings (--no-press to skip), and "
             "one processing cycle runs at the end (unless --cycles, --sweep or --session says what to run)");
  AddDrivingOptions(cmd, args->drive);
  cmd->add_option("-f,--format", args->format, "table, csv or json")
      ->check(OneOf({"table", "csv", "json"}))
      ->capture_default_str();
  cmd->add_option("-o,--output", args->output, "where to write the outputs; - is standard output")
      ->check(NamesAFile())
      ->capture_default_str();
  cmd->footer("Example: usrhost run Vek_Random.usr -s \"Octaves=3.5\" --sweep \"Input=0:4:0.5\" --format csv");
  return {cmd, [args] {
            const DrivingArgs& d = args->drive;
            std::string error;
            if (!ApplyFpEnvironment(d.fpEnv, error)) return Error(error);
            // The name of -o says the format written.
            OutputName output{"-o", args->output, "run writes a table (--format table)", ".txt"};
            // csv and json change the description and the expected extension that FileNamesApart
            // checks -o against, e.g. ".csv" for --format csv.
            if (args->format == "csv") output.writes = "run --format csv writes CSV", output.extension = ".csv";
            if (args->format == "json") output.writes = "run --format json writes JSON", output.extension = ".json";
            if (!FileNamesApart({{"the module", d.file}, {"the session file", d.session}}, {output})) {
              return static_cast<int>(hostkit::kExitUsage);
            }
            OutputFile out;
            if (!out.Open(args->output, error)) return Error(error);
            PluginLibrary library;
            ModuleDescription module;
            if (const int status = OpenModule(d.file, library, module); status != hostkit::kExitOk) return status;
            std::vector<Action> actions;
            std::optional<Sweep> sweep;
            if (!BuildActions(d, module, actions, sweep)) return static_cast<int>(hostkit::kExitUsage);
            // What a host does anyway: messages for the buttons, and processing cycles.
            if (d.session.empty()) {
              // Buttons are pressed only when no presses were given and --no-press is off; each is
              // pressed by its index, after the actions built from the options.
              if (d.presses.empty() && !d.noPress) {
                for (const ParamDescription& p : module.params) {
                  if (p.kind == kParamButton) actions.push_back({Action::kPress, std::to_string(p.index), 0.0f, 1, ""});
                }
              }
              // One cycle is added only when no cycle count was given (negative) and there is no
              // sweep; a session file skips both additions.
              if (d.cycles < 0 && !sweep) actions.push_back({Action::kCycle, "", 0.0f, 1, ""});
            }
            Instance instance(library, module);
            // A null Create is reported after any misuse recorded so far, and always ends with
            // kExitMisuse.
            if (!instance.Start()) {
              ReportMisuse(instance);
              Error("misuse: Create returned null");
              return static_cast<int>(hostkit::kExitMisuse);
            }
            std::vector<Outputs> snapshots;
            // A failure inside Drive is an input error (kExitUsage); misuse is checked afterwards,
            // since Drive can succeed while misuse was recorded.
            if (!Drive(instance, actions, sweep, snapshots, error)) return Error(error);
            // A module that misused the host produced nothing to keep: the target stays as it was.
            if (!instance.misuse().empty()) return ReportMisuse(instance);
            // The format was already limited to table, csv or json by its option, so table is the
            // fallback.
            const OutputFormat format = args->format == "csv"    ? OutputFormat::kCsv
                                        : args->format == "json" ? OutputFormat::kJson
                                                                 : OutputFormat::kTable;
            PrintOutputs(out.stream(), module, snapshots, format);
            return Commit(out);
          }};
}

}  // namespace usrhost
