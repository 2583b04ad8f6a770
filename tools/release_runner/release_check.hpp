#pragma once
// The release files on the CPU: every session of a golden file and every hostile session, in
// every host floating-point environment with the stack misaligned by 4, against the golden bits
// and against the default environment's; the host's environment unchanged after every call.
#include <ostream>
#include <string>
#include <vector>

#include "tools/release_runner/module_host.hpp"

namespace runner {

struct CheckOptions {
  std::vector<std::string> presets;  // names of usrhost's --fp-env presets; empty: all
  int stackOffset = 4;
};

// Prints one line per environment to `out`, problems to `err`. Returns the exit status: kExitOk when
// everything held, kExitUsage for a golden file that cannot be read, kExitMisuse when the module
// misused the host, kExitFailed when bits differ.
int CheckModule(const Module& module, const std::string& goldenPath, const CheckOptions& options, std::ostream& out,
                 std::ostream& err);

// Replays one session file (usrhost's grammar, a List by its choice's text too) on the module in
// the platform's default host environment, as usrhost run --session does: each dump on `out`, the
// first problem on `err`. Returns kExitOk, kExitUsage for a session that cannot be read or names
// what the module lacks, kExitMisuse when the module misused the host.
int RunSessionFile(const Module& module, const std::string& sessionPath, std::ostream& out, std::ostream& err);

}  // namespace runner
