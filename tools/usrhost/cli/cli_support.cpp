/*
 * Shared helpers of the usrhost subcommands: each problem is one "usrhost: ..." line on standard
 * error, mapped to an exit status that a command can return directly. OpenModule probes, loads and
 * describes a module, and turns stack faults found during discovery into kExitMisuse. The --fp-env
 * helpers parse a preset or raw values, install the result as the host environment, and suggest
 * near preset names for a mistyped one. FinishOutput is a command's last step, after everything it
 * printed.
 */
#include "tools/usrhost/cli/cli_support.hpp"

#include <cstdio>
#include <iostream>

#include "tools/usrhost/sessions/names.hpp"
#include "tools/usrhost/standin/host_fp_env.hpp"
#include "tools/usrhost/standin/load_probe.hpp"
#include "tools/usrhost/standin/text_io.hpp"


namespace usrhost {

int Error(const std::string& what) {
  std::cerr << "usrhost: " << what << "\n";
  return hostkit::kExitUsage;
}

void Warn(const std::string& what) { std::cerr << "usrhost: warning: " << what << "\n"; }

int OpenModule(const std::string& path, PluginLibrary& library, ModuleDescription& module) {
  // Probing first reports a library that cannot be loaded with the probe's own reason, before Load
  // is tried.
  if (std::string why; !ProbeLoad(path, why)) return Error("cannot load " + path + ": " + why);
  if (!library.Load(path)) return Error("cannot load " + path + ": " + library.error());
  if (!library.complete()) return Error(path + ": " + library.error());
  module = Describe(library);
  // The stand-in survived the calls; a host would not have.
  for (const std::string& s : library.stackFaults()) std::cerr << "usrhost: misuse: " << s << "\n";
  // The module is described even when stack faults were found; callers stop on any status other
  // than Ok, so a faulting module goes no further.
  return library.stackFaults().empty() ? hostkit::kExitOk : hostkit::kExitMisuse;
}

int ReportMisuse(const Instance& instance) {
  for (const std::string& s : CountedMisuse(instance.misuse())) std::cerr << "usrhost: misuse: " << s << "\n";
  return instance.misuse().empty() ? hostkit::kExitOk : hostkit::kExitMisuse;
}

int Fail(FailureKind kind, const std::string& error) {
  Error(error);
  // The message always goes out through Error; only the returned status depends on kind.
  return kind == FailureKind::kMisuse ? hostkit::kExitMisuse : hostkit::kExitUsage;
}

int Commit(OutputFile& out) {
  std::string error;
  if (!out.Commit(error)) return Error(error);
  return static_cast<int>(hostkit::kExitOk);
}

int FinishOutput(int status) {
  std::cout.flush();
  // Both the C++ stream and the C stdio buffer are flushed and checked, since output may have gone
  // through either one.
  const bool written = std::cout.good() && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  // A failure said already (a usage error, misuse) stands: one line for the first thing that went
  // wrong.
  if (written || (status != hostkit::kExitOk && status != hostkit::kExitFailed)) return status;
  // Reached only when the write failed and the status was Ok or Failed: e.g. compare found a
  // difference (kExitFailed) but the pipe closed, so the result ends as kExitUsage.
  return Error("cannot write to standard output");
}

bool FileNamesApart(const std::vector<InputFile>& inputs, const std::vector<OutputName>& outputs) {
  std::string error;
  if (CheckFileNames(inputs, outputs, error)) return true;
  Error(error);
  return false;
}

CLI::Validator NamesAFile() {
  // An empty path fails with the kEmptyPath message; any other string passes, since CLI11 reads an
  // empty return as valid.
  return CLI::Validator([](const std::string& path) { return std::string(path.empty() ? kEmptyPath : ""); }, "");
}

bool ApplyFpEnvironment(const std::string& text, std::string& error) {
  // No option is the platform's default environment, checked like any other.
  if (text.empty()) return SetHostFpEnvironment(FpPresets().front().environment), true;
  FpEnvironment env{};
  if (!ParseFpEnvOption(text, env, error)) return false;
  SetHostFpEnvironment(env);
  return true;
}

bool ParseFpEnvOption(const std::string& text, FpEnvironment& env, std::string& error) {
  if (ParseFpEnvironment(text, env, error)) return true;
  std::vector<std::string> presets;
  for (const FpPreset& p : FpPresets()) presets.push_back(p.name);
  // A suggestion is offered only for text without a comma, since a comma means raw X87CW,MXCSR
  // values rather than a mistyped preset name.
  if (text.find(',') == std::string::npos) error += DidYouMean(text, presets);
  return false;
}

std::string DidYouMean(const std::string& name, const std::vector<std::string>& candidates) {
  std::string text;
  // Nearest's names are joined with ", " in its order; with none, the result is empty, so callers
  // can append it unconditionally.
  for (const std::string& n : Nearest(name, candidates)) text += (text.empty() ? "" : ", ") + n;
  return text.empty() ? "" : "; did you mean " + text + "?";
}

std::string FpEnvHelp(bool allowAll) {
  std::string help = "the host's floating-point environment for every call into the module, checked unchanged "
                     "after each (default: default): a preset (";
  // Presets are listed comma-separated, and the first is found by comparing its address with the
  // front element's, so it gets no leading comma.
  for (const FpPreset& p : FpPresets()) help += std::string(&p == &FpPresets().front() ? "" : ", ") + p.name;
  help += ")";
  if (allowAll) help += ", all (each preset in turn)";
  return help + " or X87CW,MXCSR in hex, e.g. 0x1332,0x1900";
}

}  // namespace usrhost
