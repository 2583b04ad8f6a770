/*
 * Records golden files and replays them against a module. Each session runs in a fresh instance
 * through Drive, and every dump's outputs become hex text of their float bits, keyed by caption.
 * RecordGolden parses each session's lines against the module, runs them, and writes one ordered
 * JSON document holding the module name, a format line and the sessions with their dumps.
 * ReadGolden hands the file text to PlanGolden so every check that needs no instance comes first.
 * CompareGolden then reruns each planned session, turns its snapshots into bits with DumpOf, and
 * stops at the first session that differs.
 */
#include "tools/usrhost/sessions/golden.hpp"

#include <nlohmann/json.hpp>

#include "tools/usrhost/sessions/session_file.hpp"
#include "tools/usrhost/standin/float_bits.hpp"
#include "tools/usrhost/standin/text_io.hpp"

namespace usrhost {
namespace {

// Writes a value as the hex digits of its bits rather than as decimal text, so a replay compares
// exact patterns; GoldenBits on the reading side turns them back with strtoul base 16.
std::string Hex(float v) { return HexDigits(FloatBits(v)); }

// Runs checked actions in a fresh instance; what each dump held, as bits.
bool Run(const PluginLibrary& library, const ModuleDescription& m, const std::string& name,
         const std::vector<Action>& actions, std::vector<Outputs>& snapshots, std::string& error, FailureKind* kind) {
  Instance in(library, m);
  const bool started = in.Start();
  // Drive runs only after a successful Start. A Drive failure, such as an unknown name, returns
  // its own error and leaves kind untouched.
  if (started && !Drive(in, actions, std::nullopt, snapshots, error)) return false;
  // Misuse is checked after the run, so misuse recorded during any action fails the session even
  // when Drive returned true; only this path sets kMisuse.
  if (!started || !in.misuse().empty()) {
    if (kind != nullptr) *kind = FailureKind::kMisuse;
    error = name + ": " + MisuseText(in.misuse(), started);
    return false;
  }
  return true;
}

// One JSON object per dump: a scalar output's caption maps to one hex string, an array output's
// caption to a list of them, in the order the snapshot lists them.
nlohmann::ordered_json SnapshotJson(const ModuleDescription& m, const Outputs& o) {
  nlohmann::ordered_json s = nlohmann::ordered_json::object();
  for (const auto& [index, v] : o.values) s[m.params[index].caption] = Hex(v);
  for (const auto& [index, a] : o.arrays) {
    nlohmann::ordered_json arr = nlohmann::ordered_json::array();
    for (float f : a) arr.push_back(Hex(f));
    s[m.params[index].caption] = arr;
  }
  return s;
}

}  // namespace

bool LoadGoldenSession(const std::string& path, const ModuleDescription& module, GoldenSession& session,
                       std::string& error) {
  // For "-" the name comes from FileLabel; otherwise it is the text after the last slash or
  // backslash, so "dir/a.session" gives "a.session". With no separator, npos + 1 wraps to 0 and
  // the whole path is kept.
  session.name = path == "-" ? FileLabel(path) : path.substr(path.find_last_of("/\\") + 1);
  std::vector<Action> actions;
  // The parsed actions are used here only for their origins; the raw lines in session.actions are
  // what RecordGolden reparses and writes.
  if (!ReadSessionFile(path, actions, error, &session.actions, &module)) return false;
  for (const Action& a : actions) session.origins.push_back(a.origin);
  return true;
}

bool RecordGolden(const PluginLibrary& library, const ModuleDescription& m, const std::vector<GoldenSession>& sessions,
                  std::ostream& out, std::string& error, FailureKind* kind) {
  // ordered_json keeps keys in insertion order: module, format, then sessions.
  nlohmann::ordered_json doc;
  doc["module"] = m.name;
  doc["format"] = "usrhost golden outputs 1: float32 bit patterns in hex, one object per dump";
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const GoldenSession& s : sessions) {
    std::vector<Action> actions;
    std::vector<Outputs> snapshots;
    // The first session that fails to parse or run ends the recording; nothing reaches out,
    // because the document is only streamed at the end.
    if (!ParseModuleSessionLines(m, s.actions, s.origins, s.name, actions, error) ||
        !Run(library, m, s.name, actions, snapshots, error, kind)) {
      return false;
    }
    nlohmann::ordered_json js;
    js["name"] = s.name;
    // The raw lines, not the parsed actions, are stored, so PlanGolden later parses them exactly
    // as they were written.
    js["actions"] = s.actions;
    nlohmann::ordered_json dumps = nlohmann::ordered_json::array();
    for (const Outputs& o : snapshots) dumps.push_back(SnapshotJson(m, o));
    js["dumps"] = dumps;
    list.push_back(js);
  }
  doc["sessions"] = list;
  // One-space indent; error_handler_t::replace substitutes invalid UTF-8 in names or captions
  // instead of throwing.
  out << doc.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  return true;
}

bool ReadGolden(const std::string& path, const ModuleDescription& m, GoldenPlan& golden, std::string& error) {
  std::string text;
  if (!ReadTextFile(path, "golden file", text, error)) return false;
  return PlanGolden(text, FileLabel(path), m, golden, error);
}

bool CompareGolden(const PluginLibrary& library, const ModuleDescription& m, const GoldenPlan& golden,
                   std::ostream& report, std::string& error, FailureKind* kind) {
  for (const GoldenSessionPlan& s : golden.sessions) {
    std::vector<Outputs> snapshots;
    if (!Run(library, m, golden.file + ": " + s.name, s.actions, snapshots, error, kind)) return false;
    std::vector<Dump> got;
    for (const Outputs& o : snapshots) got.push_back(DumpOf(m, o));
    // FirstDifference returns empty when every dump matches; the report gives the session name,
    // then the difference.
    const std::string difference = FirstDifference(m, got, s.dumps);
    if (!difference.empty()) {
      report << s.name << ", " << difference << "\n";
      return false;
    }
  }
  // Reached only when all sessions matched; golden.values is the total PlanGolden counted over
  // every dump.
  report << "identical: " << golden.sessions.size() << " sessions, " << golden.values << " values, bit for bit\n";
  return true;
}

}  // namespace usrhost
