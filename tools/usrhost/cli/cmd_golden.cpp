// usrhost record and compare: the exact output bits of session files, written once and replayed
// against any build on any platform.
#include <iostream>

#include "tools/usrhost/cli/cli_support.hpp"
#include "tools/usrhost/cli/commands.hpp"
#include "tools/usrhost/standin/host_fp_env.hpp"
#include "tools/usrhost/sessions/golden.hpp"

namespace usrhost {

// record: each session file is loaded against the module's declaration before anything runs, so a
// bad line stops the command before any recording; the output opens before the module loads and is
// committed only after RecordGolden succeeds.
Command AddRecordCommand(CLI::App& app) {
  struct Args {
    std::string file, output, fpEnv;
    std::vector<std::string> sessions;
  };
  auto args = std::make_shared<Args>();
  CLI::App* cmd = app.add_subcommand("record", "Record the exact output bits of session files");
  cmd->add_option("file", args->file, "the .usr file")->required()->check(NamesAFile());
  cmd->add_option("sessions", args->sessions,
                  "session files: one action a line, set NAME=VALUE, press NAME, cycle [K], dump; # comments; "
                  "- is standard input")
      ->required()
      ->check(NamesAFile());
  cmd->add_option("-o,--output", args->output, "the golden file to write; - is standard output")
      ->required()
      ->check(NamesAFile());
  cmd->add_option("--fp-env", args->fpEnv, FpEnvHelp(false));
  cmd->footer("Example: usrhost record Vek_Random.usr a.session b.session -o golden.json");
  return {cmd, [args] {
            std::string error;
            if (!ApplyFpEnvironment(args->fpEnv, error)) return Error(error);
            // The module, the session files and -o are all checked together by FileNamesApart
            // before the output is opened or anything is loaded.
            std::vector<InputFile> inputs = {{"the module", args->file}};
            for (const std::string& path : args->sessions) inputs.push_back({"the session file", path});
            if (!FileNamesApart(inputs, {{"-o", args->output, "record writes JSON", ".json"}})) {
              return static_cast<int>(hostkit::kExitUsage);
            }
            OutputFile out;
            if (!out.Open(args->output, error)) return Error(error);
            PluginLibrary library;
            ModuleDescription module;
            if (const int status = OpenModule(args->file, library, module); status != hostkit::kExitOk) return status;
            std::vector<GoldenSession> sessions;
            for (const std::string& path : args->sessions) {
              GoldenSession s;
              if (!LoadGoldenSession(path, module, s, error)) return Error(error);
              sessions.push_back(s);
            }
            // kind starts as an input failure; RecordGolden can change it through the pointer,
            // e.g. to kMisuse, which Fail turns into kExitMisuse.
            FailureKind kind = FailureKind::kInput;
            if (!RecordGolden(library, module, sessions, out.stream(), error, &kind)) return Fail(kind, error);
            return Commit(out);
          }};
}

// compare: replays the golden file once per environment and stops at the first environment that
// fails or differs.
Command AddCompareCommand(CLI::App& app) {
  struct Args {
    std::string file, golden, fpEnv;
  };
  auto args = std::make_shared<Args>();
  CLI::App* cmd = app.add_subcommand(
      "compare", "Replay a golden file and report the first difference (exit status 1 when there is one)");
  cmd->add_option("file", args->file, "the .usr file")->required()->check(NamesAFile());
  cmd->add_option("golden", args->golden, "the golden file; - is standard input")->required()->check(NamesAFile());
  cmd->add_option("--fp-env", args->fpEnv, FpEnvHelp(true));
  cmd->footer("Example: usrhost compare Vek_Random.usr golden.json --fp-env all");
  return {cmd, [args] {
            // With no --fp-env, the list holds only the first preset's environment, the platform
            // default; "all" replaces it with every preset, and any other text with one parsed
            // environment.
            std::vector<std::optional<FpEnvironment>> environments = {FpPresets().front().environment};
            std::string error;
            if (args->fpEnv == "all") {
              environments.clear();
              for (const FpPreset& p : FpPresets()) environments.push_back(p.environment);
            } else if (!args->fpEnv.empty()) {
              FpEnvironment env{};
              if (!ParseFpEnvOption(args->fpEnv, env, error)) return Error(error);
              environments = {env};
            }
            PluginLibrary library;
            ModuleDescription module;
            if (const int status = OpenModule(args->file, library, module); status != hostkit::kExitOk) return status;
            GoldenPlan golden;
            // The golden file is read once and checked against the module, then reused for every
            // environment.
            if (!ReadGolden(args->golden, module, golden, error)) return Error(error);
            for (const auto& env : environments) {
              SetHostFpEnvironment(env);
              // The environment prefix is printed only when several environments are compared, so
              // a single comparison prints only CompareGolden's own output.
              if (env && environments.size() > 1) std::cout << "environment " << DescribeFpEnvironment(*env) << ": ";
              FailureKind kind = FailureKind::kInput;
              const bool same = CompareGolden(library, module, golden, std::cout, error, &kind);
              // A non-empty error means the replay itself failed, not that bits differ; the
              // half-written line is closed with "not compared", and the command ends with Fail's
              // status.
              if (!error.empty()) {
                if (env && environments.size() > 1) std::cout << "not compared\n";
                return Fail(kind, error);
              }
              // A difference stops the command at once with kExitFailed, so later environments are
              // not tried.
              if (!same) return static_cast<int>(hostkit::kExitFailed);
            }
            return static_cast<int>(hostkit::kExitOk);
          }};
}

}  // namespace usrhost
