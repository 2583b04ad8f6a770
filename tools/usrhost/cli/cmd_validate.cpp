// usrhost validate: named checks of any module library of this kind, each in a child process.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "tools/usrhost/cli/cli_support.hpp"
#include "tools/usrhost/standin/load_probe.hpp"
#include "tools/usrhost/standin/process_guard.hpp"
#include "tools/usrhost/standin/text_io.hpp"
#include "tools/usrhost/vek/vek_seed.hpp"
#include "tools/usrhost/cli/commands.hpp"
#include "tools/usrhost/cli/option_values.hpp"
#include "tools/usrhost/standin/subprocess.hpp"
#include "tools/usrhost/validation/validator.hpp"

namespace usrhost {
namespace {

// A linear search of the check list by exact name.
bool IsCheckName(const std::string& name) {
  for (const CheckInfo& c : ListChecks()) {
    if (name == c.name) return true;
  }
  return false;
}

// Whether standard error is a terminal decides whether the live status line, drawn with escape
// codes, is shown.
bool StderrIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

}  // namespace

// validate: the same command serves a parent run and a child run. The parent checks the options
// and files, loads the module once for warnings, then Validate runs the checks and reports each
// one through the progress callbacks. A child run (--child) runs one check and writes its result
// to --result-file. self, the path of this executable found from argv0, is passed to Validate in
// the options.
Command AddValidateCommand(CLI::App& app, const char* argv0) {
  struct Args {
    ValidateOptions validate;
    bool list = false, child = false, quiet = false, verbose = false;
    std::string json, junit, seed, resultFile;
  };
  auto args = std::make_shared<Args>();
  ValidateOptions& v = args->validate;
  CLI::App* cmd = app.add_subcommand("validate", "Check that a module library is safe to hand to a host "
                                                 "(exit status 1 when a check fails)");
  cmd->add_option("file", v.file, "the .usr file")->check(NamesAFile());
  cmd->add_flag("--list", args->list, "list every check with its level and description");
  cmd->add_option("--level", v.level, "1 everyday, 2 thorough, 3 long fuzzing")->transform(NumberOption(1, 3, true))->capture_default_str();
  cmd->add_option("--seed", args->seed, "seed of the random sessions, 0 to 4294967295 (default: from the clock; "
                                        "printed, to replay a run)")
      ->transform(NumberOption(0, 4294967295.0, true));
  cmd->add_option("--check", v.only, "run this check alone (names: --list)");
  cmd->add_option("--timeout", v.timeoutSeconds,
                  "seconds a check may run, beyond the time it spends by design, before it counts as hung")
      ->transform(NumberOption(0.1, 86400.0, false))
      ->capture_default_str();
  cmd->add_flag("-q,--quiet", args->quiet, "print the summary line only");
  cmd->add_flag("-v,--verbose", args->verbose, "also print the command that replays each check");
  cmd->add_option("--json", args->json, "also write a JSON report to this file (- for standard output)")
      ->check(NamesAFile());
  cmd->add_option("--junit", args->junit, "also write a JUnit XML report to this file (- for standard output)")
      ->check(NamesAFile());
  cmd->add_option("--save-failing", v.saveFailing,
                  "a folder: the generated session behind each failure is saved there as CHECK.session, which "
                  "'usrhost run FILE --session' replays")
      ->check(NamesAFile());
  cmd->add_option("--fp-env", v.fpEnv, FpEnvHelp(false) + "; every check runs in it");
  cmd->add_flag("--child", args->child)->group("");  // one check, in this process
  cmd->add_option("--result-file", args->resultFile)->group("");  // where the child writes its result
  cmd->footer("Example: usrhost validate Vek_Random_Array.usr --level 2 --junit report.xml");
  const std::string self = SelfPath(argv0);
  return {cmd, [args, self] {
            ValidateOptions& o = args->validate;
            // --list needs no file and prints name, level and description in fixed-width columns.
            if (args->list) {
              for (const CheckInfo& c : ListChecks()) std::printf("%-26s level %d  %s\n", c.name, c.level, c.description.c_str());
              return static_cast<int>(hostkit::kExitOk);
            }
            if (o.file.empty()) return Error("validate needs a .usr file (or --list)");
            std::string error;
            if (!ApplyFpEnvironment(o.fpEnv, error)) return Error(error);
            if (args->seed.empty()) {
              // Without --seed, the clock's tick count modulo 1000000 is the seed, so it falls in
              // 0 to 999999; e.g. a count of 12345678901 gives 678901.
              o.seed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
            } else {
              o.seed = static_cast<uint32_t>(std::stoull(args->seed));  // whole and in range, by its option
            }
            // The child branch comes before the output checks and the module probe, so a child
            // does only its one check, with the fp environment and seed already set.
            if (args->child) {
              UnguardProcess();  // the parent reports how the child ended
              return RunCheckAsChild(o.file, o.only, o.seed, args->resultFile);
            }
            std::vector<OutputName> outputs;
            // The report files and the --save-failing folder are checked against the module's name
            // before any of them is opened; the folder has no expected extension.
            if (!args->json.empty()) outputs.push_back({"--json", args->json, "--json writes JSON", ".json"});
            if (!args->junit.empty()) outputs.push_back({"--junit", args->junit, "--junit writes JUnit XML", ".xml"});
            if (!o.saveFailing.empty()) outputs.push_back({"--save-failing", o.saveFailing, "", ""});
            if (!FileNamesApart({{"the module", o.file}}, outputs)) return static_cast<int>(hostkit::kExitUsage);
            {
              // A file that is no module library at all is an input error, not a list of failed checks.
              PluginLibrary library;
              // These repeat OpenModule's first steps, but an incomplete library is not refused
              // here and goes on to the checks.
              if (!ProbeLoad(o.file, error)) return Error("cannot load " + o.file + ": " + error);
              if (!library.Load(o.file)) return Error("cannot load " + o.file + ": " + library.error());
              // A module whose own default seed is a poor one is told so before the checks.
              if (library.complete()) {
                const ModuleDescription module = Describe(library);
                for (const ParamDescription& p : module.params) {
                  // Each parameter's initial value goes to SeedWarning, so only a parameter whose
                  // default it finds poor produces a warning.
                  const std::string w = SeedWarning(p, p.InitialValue());
                  if (!w.empty()) Warn("the default " + w);
                }
              }
            }
            // The folder must already exist; it is not created.
            if (!o.saveFailing.empty() && !std::filesystem::is_directory(PathOf(o.saveFailing))) {
              return Error("--save-failing " + o.saveFailing + ": not a folder");
            }
            OutputFile json, junit;
            // The reports are opened before any check runs, so a path that cannot be written fails
            // early; they are committed only after all results exist.
            if (!args->json.empty() && !json.Open(args->json, error)) return Error(error);
            if (!args->junit.empty() && !junit.Open(args->junit, error)) return Error(error);
            o.self = self;
            // An unknown --check name is refused, with the nearest check names suggested.
            if (!o.only.empty() && !IsCheckName(o.only)) {
              std::vector<std::string> names;
              for (const CheckInfo& c : ListChecks()) names.push_back(c.name);
              return Error("no check named \"" + o.only + "\"" + DidYouMean(o.only, names) + " (see --list)");
            }
            // --quiet wins over --verbose when both are given.
            const Verbosity verbosity = args->quiet ? Verbosity::kQuiet : args->verbose ? Verbosity::kVerbose : Verbosity::kNormal;
            // On a terminal a status line says which check runs; each result replaces it.
            const bool live = verbosity != Verbosity::kQuiet && StderrIsTerminal();
            // A machine-readable report on standard output stands alone there; the human one moves
            // to standard error.
            std::ostream& human = args->json == "-" || args->junit == "-" ? std::cerr : std::cout;
            ValidateProgress progress;
            progress.started = [live](const CheckInfo& c) {
              // "\r\x1b[K" returns to the start of the line and clears it, so each status line
              // overwrites the last one.
              if (live) std::cerr << "\r\x1b[K  ...  " << c.name << std::flush;
            };
            progress.finished = [live, verbosity, &human](const CheckResult& r) {
              // The status line is cleared before the result is printed, so results stay on screen
              // as lines while the status disappears.
              if (live) std::cerr << "\r\x1b[K" << std::flush;
              PrintResult(human, r, verbosity);
            };
            if (verbosity != Verbosity::kQuiet) PrintHeader(human, o);
            // Validate returns only when every selected check has ended; the progress callbacks
            // run while it works.
            const std::vector<CheckResult> results = Validate(o, progress);
            PrintSummary(human, results);
            if (!args->json.empty()) {
              WriteJson(json.stream(), o, results);
              if (!json.Commit(error)) return Error(error);
            }
            if (!args->junit.empty()) {
              WriteJUnit(junit.stream(), o, results);
              if (!junit.Commit(error)) return Error(error);
            }
            // The status is Failed if any verdict is kFail; a report that cannot be committed has
            // already returned its own error above.
            for (const CheckResult& r : results) {
              if (r.verdict == Verdict::kFail) return static_cast<int>(hostkit::kExitFailed);
            }
            return static_cast<int>(hostkit::kExitOk);
          }};
}

}  // namespace usrhost
