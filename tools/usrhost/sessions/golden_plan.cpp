/*
 * Turns golden file text into a GoldenPlan for one module. ParseGolden checks the syntax and
 * shape, then PlanGolden checks the module name, parses each session's action lines against the
 * module, and reads every dump into bits by caption through ReadDump. Values across all dumps are
 * counted, so a file with nothing to compare is refused. Past the shape check, every error is
 * prefixed with the file, the session name and the 1-based dump number.
 */
#include "tools/usrhost/sessions/golden_plan.hpp"

#include <nlohmann/json.hpp>

#include "tools/usrhost/sessions/golden_text.hpp"
#include "tools/usrhost/sessions/names.hpp"

namespace usrhost {
namespace {

// Falls back to a 1-based position: the third session, when it has no name, is "session 3".
std::string SessionName(const nlohmann::json& session, size_t index) {
  return session.contains("name") && session["name"].is_string() ? session["name"].get<std::string>()
                                                                 : "session " + std::to_string(index + 1);
}

// One dump of the file, checked against the module's outputs; "" when it fits.
std::string ReadDump(const nlohmann::json& dump, const hostkit::ModuleDescription& m, Dump& bits) {
  // Walks the module's outputs rather than the dump's keys, so a missing output is reported before
  // an extra key.
  for (const hostkit::ParamDescription& p : m.params) {
    if (!p.IsOutput()) continue;
    if (!dump.contains(p.caption)) return "\"" + p.caption + "\": missing; every dump names every output of \"" + m.name + "\"";
    const nlohmann::json& values = dump[p.caption];
    // ParseGolden's shape check admits only a hex string or a list of them, so is_string equal to
    // IsArray means the value has the wrong form.
    if (values.is_string() == p.IsArray()) {
      return "\"" + p.caption + "\": " + (p.IsArray() ? "an array output, written as a single value"
                                                       : "a single output, written as an array");
    }
    // operator[] creates the entry even for an empty list, so an array output with no elements
    // still counts as present in the key check below.
    std::vector<uint32_t>& out = bits[p.caption];
    if (values.is_string()) {
      out.push_back(GoldenBits(values));
    } else {
      for (const auto& v : values) out.push_back(GoldenBits(v));
    }
  }
  // Every output key was filled by the loop above; any key left over is not an output of the
  // module.
  for (const auto& [key, value] : dump.items()) {
    if (bits.count(key) == 0) return "\"" + key + "\": not an output of \"" + m.name + "\"";
  }
  return "";
}

}  // namespace

bool PlanGolden(const std::string& text, const std::string& file, const hostkit::ModuleDescription& m,
                GoldenPlan& plan, std::string& error) {
  // Reset first, so a failure leaves no sessions or count behind from an earlier call.
  plan = GoldenPlan{file, {}, 0};
  nlohmann::json doc;
  if (!ParseGolden(text, file, doc, error)) return false;
  // The shape check already guarantees that "module" is text and "sessions" a non-empty list, so
  // these accesses do not throw.
  if (doc["module"].get<std::string>() != m.name) {
    error = file + ": a golden file of \"" + doc["module"].get<std::string>() + "\", not of \"" + m.name + "\"";
    return false;
  }
  for (size_t i = 0; i < doc["sessions"].size(); ++i) {
    const nlohmann::json& js = doc["sessions"][i];
    GoldenSessionPlan s;
    s.name = SessionName(js, i);
    // No origins are passed, so messages name the file and session instead of a line.
    if (!ParseModuleSessionLines(m, js["actions"].get<std::vector<std::string>>(), {}, file + ": " + s.name, s.actions,
                                 error)) {
      return false;
    }
    const nlohmann::json& dumps = js["dumps"];
    for (size_t d = 0; d < dumps.size(); ++d) {
      Dump dump;
      const std::string why = ReadDump(dumps[d], m, dump);
      if (!why.empty()) {
        error = file + ": " + s.name + ", dump " + std::to_string(d + 1) + ", " + why;
        return false;
      }
      // plan.values sums over every dump of every session.
      plan.values += ValueCount(dump);
      s.dumps.push_back(std::move(dump));
    }
    plan.sessions.push_back(std::move(s));
  }
  // Zero when no session has a dump, or when every output in every dump is an empty array.
  if (plan.values == 0) {
    error = file + ": no values to compare (no session has a dump, or its arrays are empty)";
    return false;
  }
  return true;
}

}  // namespace usrhost
