#pragma once
// What every usrhost subcommand shares: the documented exit statuses, one-line errors, loading a
// module by the path a user typed, and output files that appear whole or not at all.
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/usrhost/standin/discovery.hpp"
#include "tools/hostkit/exit_status.hpp"
#include "tools/usrhost/standin/host_fp_env.hpp"
#include "tools/usrhost/standin/instance.hpp"
#include "tools/usrhost/sessions/output_file.hpp"

namespace usrhost {


// "usrhost: <what>" on stderr; returns hostkit::kExitUsage so that callers can `return Error(...)`.
int Error(const std::string& what);
void Warn(const std::string& what);

// Loads a module and reads its declaration: hostkit::kExitOk, or says why in one line and returns the exit
// status (hostkit::kExitMisuse when discovery found entry points of the wrong calling convention).
int OpenModule(const std::string& path, PluginLibrary& library, ModuleDescription& module);

// Every misuse the instance recorded, one line each (a repeated one once, with its count);
// hostkit::kExitMisuse if any.
int ReportMisuse(const Instance& instance);
// Says what failed in one line and returns its exit status: hostkit::kExitMisuse when the module misused
// the host, else hostkit::kExitUsage.
int Fail(FailureKind kind, const std::string& error);
// The end of a command that writes a file: the output lands whole (hostkit::kExitOk) or the reason is said.
int Commit(OutputFile& out);
// Every command's last step: what it wrote to standard output is flushed and checked, so that a
// result that did not arrive (a full disk, a closed pipe) is an error, not success.
int FinishOutput(int status);
// The file names of a command checked before any work (see CheckFileNames); false once said.
bool FileNamesApart(const std::vector<InputFile>& inputs, const std::vector<OutputName>& outputs);
// For every option that names a file: an empty name is refused, not taken for "none".
CLI::Validator NamesAFile();

// "; did you mean a, b?" with the candidates nearest to a mistyped name, or empty.
std::string DidYouMean(const std::string& name, const std::vector<std::string>& candidates);

// --fp-env: a preset, raw values, or (where a command allows it) "all" for every preset in turn.
// A mistyped preset gets the nearest as a suggestion.
bool ParseFpEnvOption(const std::string& text, FpEnvironment& env, std::string& error);
bool ApplyFpEnvironment(const std::string& text, std::string& error);
std::string FpEnvHelp(bool allowAll);

}  // namespace usrhost
