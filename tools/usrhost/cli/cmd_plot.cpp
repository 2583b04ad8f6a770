// usrhost plot: what a module outputs, as an SVG picture.
#include "tools/usrhost/cli/cli_support.hpp"
#include "tools/usrhost/cli/commands.hpp"
#include "tools/usrhost/cli/driving_options.hpp"
#include "tools/usrhost/cli/option_values.hpp"
#include "tools/usrhost/plots/plot.hpp"
#include "tools/usrhost/standin/text_io.hpp"

namespace usrhost {

// plot: checks the options, opens the output, loads the module, then turns the driving options,
// --show, --vary and --element into PlotOptions for MakePlot; the SVG is committed only if drawing
// succeeds.
Command AddPlotCommand(CLI::App& app) {
  struct Args {
    DrivingArgs drive;
    std::string output, vary, title;
    std::vector<std::string> show;
    bool sideBySide = false;
    int element = -1;  // not given
  };
  auto args = std::make_shared<Args>();
  CLI::App* cmd = app.add_subcommand("plot", "Draw what a module outputs as an SVG picture");
  AddDrivingOptions(cmd, args->drive);
  cmd->add_option("-o,--output", args->output, "the SVG file to write; - is standard output")
      ->required()
      ->check(NamesAFile());
  cmd->add_option("--vary", args->vary, "NAME=v1,v2,...: compare up to 7 values of one setting");
  cmd->add_flag("--side-by-side", args->sideBySide, "one panel per compared value instead of overlaid curves");
  cmd->add_option("--show", args->show,
                  "an output to draw (caption or index), repeatable; default: every output, or with --vary the first")
      ->allow_extra_args(false)
      ->type_name("OUTPUT");
  cmd->add_option("--element", args->element,
                  "with --sweep, the element of each array output to draw against the swept value (default: 0)")
      ->transform(NumberOption(0, 1e9, true))
      ->type_name("INDEX");
  cmd->add_option("--title", args->title, "the picture's title; default: the module's name");
  cmd->footer("Without --sweep, a module without array outputs is swept over its first number input from 0 to 10 "
              "in steps of 0.01; a module with array outputs draws them element by element, or, with --sweep, "
              "element 0 (or --element N) of each against the swept value.\nExample: usrhost plot Vek_Random.usr --sweep \"Input=0:12:0.01\" --vary \"Fade=0,0.5,1\" -o fade.svg");
  return {cmd, [args] {
            std::string error;
            if (!ApplyFpEnvironment(args->drive.fpEnv, error)) return Error(error);
            // This is refused before anything is opened or loaded, since side-by-side panels need
            // the several values that --vary gives.
            if (args->sideBySide && args->vary.empty()) return Error("--side-by-side needs --vary: there is one curve set to draw");
            if (!FileNamesApart({{"the module", args->drive.file}, {"the session file", args->drive.session}},
                                {{"-o", args->output, "plot writes SVG", ".svg"}})) {
              return static_cast<int>(hostkit::kExitUsage);
            }
            OutputFile out;
            if (!out.Open(args->output, error)) return Error(error);
            PluginLibrary library;
            ModuleDescription module;
            if (const int status = OpenModule(args->drive.file, library, module); status != hostkit::kExitOk) return status;
            PlotOptions options;
            options.sideBySide = args->sideBySide;
            options.pressButtons = !args->drive.noPress;
            options.title = args->title;
            // BuildActions reports its own problem, so only the status is returned here.
            if (!BuildActions(args->drive, module, options.actions, options.sweep)) return static_cast<int>(hostkit::kExitUsage);
            for (const std::string& name : args->show) {
              const auto index = ResolveParameter(module, name, ParamUse::kShow, error);
              if (!index) return Error("--show: " + error);
              // Outputs are stored by index as text, whatever the user typed, e.g. an output
              // caption that resolves to index 3 is stored as "3".
              options.outputs.push_back(std::to_string(*index));
            }
            if (!args->vary.empty()) {
              // ParseVary fills varyName, varyValues and varyTyped; the name is then resolved as a
              // settable parameter and replaced by its index.
              if (!ParseVary(args->vary, options, error)) return Error(error);
              const auto index = ResolveParameter(module, options.varyName, ParamUse::kSet, error);
              if (!index) return Error("--vary: " + error);
              options.varyName = std::to_string(*index);
              const ParamDescription& varied = module.params[static_cast<size_t>(*index)];
              // A decimal comma in the --vary text only produces a warning; the values are still
              // used.
              const std::string comma = DecimalCommaWarning(args->vary, varied);
              if (!comma.empty()) Warn(comma);
              // Each value is checked against the varied parameter: values a host would never send
              // only produce warnings and are still applied, and Vek-specific checks may add their
              // own warning.
              for (size_t i = 0; i < options.varyValues.size(); ++i) {
                const std::string w = ValueWarning(varied, options.varyValues[i], options.varyTyped[i]);
                if (!w.empty()) Warn("--vary: " + w + "; applied as given, though a host never sends it");
                WarnVekValue(module, varied, options.varyTyped[i], " (--vary)");
              }
            }
            // Only a given --element, already limited to a whole number by its option, replaces
            // the element PlotOptions starts with.
            if (args->element >= 0) options.element = static_cast<size_t>(args->element);
            FailureKind kind = FailureKind::kInput;
            // kind starts as an input failure and MakePlot may set it to misuse, which then picks
            // the exit status.
            if (!MakePlot(library, module, options, out.stream(), error, &kind)) return Fail(kind, error);
            return Commit(out);
          }};
}

}  // namespace usrhost
