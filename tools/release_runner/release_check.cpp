#include "tools/release_runner/release_check.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tools/hostkit/exit_status.hpp"
#include "tools/release_runner/session.hpp"
#include "tools/usrhost/sessions/float_text.hpp"
#include "tools/usrhost/sessions/golden_plan.hpp"
#include "tools/usrhost/sessions/names.hpp"
#include "tools/usrhost/sessions/session_text.hpp"
#include "tools/usrhost/standin/float_bits.hpp"
#include "tools/usrhost/standin/host_fp_env.hpp"

namespace runner {
namespace {

struct SessionOutcome {
  bool unusable = false;  // the session names what the module lacks
  bool misused = false;   // the module misused the host (services, environment, Create)
};

// One session in a fresh instance under the host environment `env`, the stack `offset` bytes
// below a 16-byte boundary; the dumps it took, and its first problem on `err`.
SessionOutcome RunFresh(const Module& module, const Session& s, std::optional<vek::FpRegisters> env, int offset,
                        const std::string& label, std::vector<Dump>& dumps, std::ostream& err) {
  SessionOutcome outcome;
  const std::string context = "session " + s.name + ", fp-env " + label + ", stack offset " + std::to_string(offset);
  Instance in(module);
  in.set_host_environment(env);
  in.set_stack_offset(offset);
  in.set_session(&context);
  std::string why;
  // A Create that failed is the module's (its problem is noted below); a session that names what
  // the module lacks is the session's.
  if (in.Start() && !RunSession(module, in, s, dumps, why)) {
    err << "release_runner: " << module.name() << ": " << why << "\n";
    outcome.unusable = true;
  }
  // The first problem of a session says what; the rest would repeat it call after call.
  if (!in.problems().empty()) {
    err << "release_runner: " << module.name() << ": " << in.problems().front();
    if (in.problems().size() > 1) err << " (and " << in.problems().size() - 1 << " more calls in this session)";
    err << "\n";
    outcome.misused = true;
  }
  return outcome;
}

bool ReadFile(const std::string& path, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// A golden file checked against the module as usrhost compare checks it (PlanGolden): the module
// field, the outputs of every dump, each session's lines with a List's choice text.
bool ReadGolden(const std::string& path, const Module& module, usrhost::GoldenPlan& plan, std::string& error) {
  std::string text;
  return ReadFile(path, text, error) && usrhost::PlanGolden(text, path, module.description(), plan, error);
}

}  // namespace

int CheckModule(const Module& module, const std::string& goldenPath, const CheckOptions& options, std::ostream& out,
                std::ostream& err) {
  usrhost::GoldenPlan golden;
  std::string error;
  if (!ReadGolden(goldenPath, module, golden, error)) {
    err << "release_runner: " << error << "\n";
    return hostkit::kExitUsage;
  }
  const std::vector<Session> hostile = HostileSessions(module);
  bool differ = false, misused = false, unusable = false;
  auto run = [&](const Session& s, std::optional<vek::FpRegisters> env, int offset, const std::string& label,
                 std::vector<Dump>& dumps) {
    const SessionOutcome outcome = RunFresh(module, s, env, offset, label, dumps, err);
    unusable = unusable || outcome.unusable;
    misused = misused || outcome.misused;
  };

  // The default environment with an aligned stack is the reference for the hostile sessions.
  const usrhost::FpPreset& defaults = usrhost::FpPresets(kModulePlatform).front();
  std::vector<std::vector<Dump>> reference(hostile.size());
  for (size_t i = 0; i < hostile.size(); ++i) run(hostile[i], defaults.environment, 0, "default", reference[i]);

  for (const usrhost::FpPreset& preset : usrhost::FpPresets(kModulePlatform)) {
    if (!options.presets.empty() &&
        std::find(options.presets.begin(), options.presets.end(), preset.name) == options.presets.end()) {
      continue;
    }
    const vek::FpRegisters env = preset.environment;
    size_t differing = 0;
    auto compare = [&](const Session& s, const std::vector<Dump>& want, const char* against) {
      std::vector<Dump> got;
      run(s, env, options.stackOffset, preset.name, got);
      const std::string diff = usrhost::FirstDifference(module.description(), got, want);
      if (diff.empty()) return;
      ++differing;
      differ = true;
      err << "release_runner: " << module.name() << ": session " << s.name << ", fp-env " << preset.name
          << ", stack offset " << options.stackOffset << ": bits differ from " << against << ": " << diff << "\n";
    };
    for (const usrhost::GoldenSessionPlan& g : golden.sessions) compare({g.name, g.actions}, g.dumps, "the golden file");
    for (size_t i = 0; i < hostile.size(); ++i) compare(hostile[i], reference[i], "the default environment's");
    out << module.name() << ": fp-env " << usrhost::DescribeFpEnvironment(env, kModulePlatform) << ", stack offset " << options.stackOffset << ": "
        << golden.sessions.size() << " golden and " << hostile.size() << " hostile sessions, "
        << (differing == 0 ? "same bits" : std::to_string(differing) + " differing") << "\n";
  }
  if (misused) return hostkit::kExitMisuse;
  if (unusable) return hostkit::kExitUsage;
  return differ ? hostkit::kExitFailed : hostkit::kExitOk;
}

int RunSessionFile(const Module& module, const std::string& sessionPath, std::ostream& out, std::ostream& err) {
  std::string text, error;
  Session session{sessionPath.substr(sessionPath.find_last_of('/') + 1), {}};
  std::optional<usrhost::Sweep> none;
  std::vector<std::string> warnings;
  if (!ReadFile(sessionPath, text, error) ||
      !usrhost::ParseSessionText(text, sessionPath, session.actions, error, nullptr, &module.description()) ||
      !usrhost::CheckActions(module.description(), session.actions, none, warnings, error)) {
    err << "release_runner: " << error << "\n";
    return hostkit::kExitUsage;
  }
  for (const std::string& w : warnings) err << "release_runner: warning: " << w << "\n";
  const usrhost::FpPreset& defaults = usrhost::FpPresets(kModulePlatform).front();
  std::vector<Dump> dumps;
  const SessionOutcome outcome = RunFresh(module, session, defaults.environment, 0, defaults.name, dumps, err);
  for (size_t d = 0; d < dumps.size(); ++d) {
    out << "dump " << d + 1 << ":";
    for (const auto& [caption, bits] : dumps[d]) {
      out << " " << caption << " =";
      for (uint32_t b : bits) out << " " << usrhost::FloatText(usrhost::FloatFromBits(b));
      out << ";";
    }
    out << "\n";
  }
  if (outcome.misused) return hostkit::kExitMisuse;
  return outcome.unusable ? hostkit::kExitUsage : hostkit::kExitOk;
}

}  // namespace runner
