/*
 * Parses session lines and sweep options into Actions and Sweeps without a module; a List choice
 * is read only through a ChoiceReader the caller passes. Each line loses its comment and outer
 * blanks, is split into a verb and the rest, and gives at most one Action. ParseSessionLines
 * stamps each action with its origin and prefixes errors with it.
 */
#include "tools/usrhost/sessions/session_line.hpp"

#include <cmath>
#include <sstream>

#include "tools/usrhost/sessions/number_text.hpp"

namespace usrhost {

std::string ActionText(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    // A '#' inside a word is kept, so "press Osc#2 # go" gives "press Osc#2".
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return TrimBlanks(line.substr(0, i));
  }
  return TrimBlanks(line);
}

std::string TrimBlanks(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool ParseAssignment(const std::string& text, std::string& name, std::string& value) {
  // The last '=' splits, so "A=B=1" gives name "A=B" and value "1". A leading '=' leaves no name.
  const size_t eq = text.rfind('=');
  if (eq == std::string::npos || eq == 0) return false;
  name = TrimBlanks(text.substr(0, eq));
  value = TrimBlanks(text.substr(eq + 1));
  return !name.empty() && !value.empty();
}

bool ParseSweep(const std::string& text, Sweep& sweep, std::string& error) {
  std::string name, range;
  if (!ParseAssignment(text, name, range)) {
    error = "--sweep reads NAME=FROM:TO:STEP, not \"" + text + "\"";
    return false;
  }
  std::vector<double> parts;
  std::stringstream ss(range);
  for (std::string item; std::getline(ss, item, ':');) {
    double v;
    std::string why;
    // ParseNumber's default refuses nan and inf here, so every part is finite.
    if (!ParseNumber(TrimBlanks(item), v, why)) {
      error = "--sweep \"" + text + "\": " + why;
      return false;
    }
    parts.push_back(v);
  }
  const std::string at = "--sweep \"" + text + "\": ";
  if (parts.size() != 3) return (error = at + "give three numbers, FROM:TO:STEP", false);
  // Written as !(STEP > 0), so a zero or negative step, which would never end, is refused.
  if (!(parts[2] > 0)) return (error = at + "STEP must be above 0", false);
  if (parts[1] < parts[0]) return (error = at + "FROM must not be above TO", false);
  // 0:1e6:1 is exactly 1e6 steps and passes; 0:2e6:1 is 2e6 steps and is refused.
  if ((parts[1] - parts[0]) / parts[2] > kMaxSweepSteps) {
    return (error = at + "more than " + std::to_string(static_cast<long>(kMaxSweepSteps)) + " steps", false);
  }
  sweep = {name, parts[0], parts[1], parts[2]};
  return true;
}

bool ParseSessionLine(const std::string& raw, std::optional<Action>& action, std::string& error,
                      const ChoiceReader& choices) {
  action.reset();
  const std::string line = ActionText(raw);
  if (line.empty()) return true;
  // The verb ends at the first space or tab. Without one, the whole line is the verb and the rest
  // is empty.
  const size_t space = line.find_first_of(" \t");
  const std::string verb = line.substr(0, space);
  const std::string rest = space == std::string::npos ? "" : TrimBlanks(line.substr(space));
  Action a{};
  if (verb == "set") {
    std::string name, value;
    double v;
    if (!ParseAssignment(rest, name, value)) {
      error = "set needs NAME=VALUE: \"" + line + "\"";
      return false;
    }
    std::string why;
    // Unlike sweeps and cycle counts, a set accepts nan and inf.
    if (!ParseNumber(value, v, why, NonFinite::kAllowed)) {
      std::string choiceError;
      if (!choices || !choices(name, value, v, choiceError)) {
        // A List's own error wins. Otherwise text that starts like a number keeps ParseNumber's
        // reason, and anything else gets the general message.
        error = !choiceError.empty() ? choiceError
                : LooksNumeric(value) ? why
                                      : "set needs NAME=NUMBER (or a List's choice): \"" + line + "\"";
        return false;
      }
    }
    a = {Action::kSet, name, static_cast<float>(v), 1};
    // The double as typed is kept beside the float, which may round it: "0.1" stays 0.1 in `typed`
    // while `value` holds the nearest float.
    a.typed = v;
  } else if (verb == "press") {
    if (rest.empty()) {
      error = "press needs a parameter: \"" + line + "\"";
      return false;
    }
    a = {Action::kPress, rest, 0.0f, 1};
  } else if (verb == "cycle") {
    double n = 1;
    std::string why;
    // A bare "cycle" means one cycle, and "cycle 0" is allowed. "cycle 2.5", "cycle -1" and counts
    // above kMaxCycles are refused.
    if (!rest.empty() && (!ParseNumber(rest, n, why) || n < 0 || n > kMaxCycles || n != std::floor(n))) {
      error = "cycle takes a whole count from 0 to " + std::to_string(kMaxCycles) + ": \"" + line + "\"";
      return false;
    }
    a = {Action::kCycle, "", 0.0f, static_cast<int>(n)};
  } else if (verb == "dump") {
    if (!rest.empty()) {
      error = "dump takes nothing after it: \"" + line + "\"";
      return false;
    }
    a = {Action::kDump, "", 0.0f, 1};
  } else {
    error = "unknown action \"" + verb + "\" (set, press, cycle, dump)";
    return false;
  }
  action = a;
  return true;
}

bool ParseSessionLines(const std::vector<std::string>& lines, const std::vector<std::string>& origins,
                       const std::string& name, std::vector<Action>& actions, std::string& error,
                       const ChoiceReader& choices) {
  for (size_t i = 0; i < lines.size(); ++i) {
    // When `origins` runs short, lines are named by count, e.g. the third line of "golden" reads
    // "golden: action 3".
    const std::string origin = i < origins.size() ? origins[i] : name + ": action " + std::to_string(i + 1);
    std::optional<Action> a;
    if (!ParseSessionLine(lines[i], a, error, choices)) {
      error = origin + ": " + error;
      return false;
    }
    if (!a) continue;
    a->origin = origin;
    actions.push_back(*a);
  }
  return true;
}

}  // namespace usrhost
