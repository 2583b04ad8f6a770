/*
 * Ties the module-free line grammar to a module and to whole texts. ParseSessionText splits a text
 * into lines and checks that each is short UTF-8 text without NUL. It hands each line to
 * ParseSessionLine with the module's choice reader. SessionLines turns actions back into lines.
 */
#include "tools/usrhost/sessions/session_text.hpp"

#include <string>

#include "tools/usrhost/sessions/float_text.hpp"
#include "tools/usrhost/sessions/names.hpp"
#include "tools/usrhost/sessions/utf8_text.hpp"

namespace usrhost {

bool ParseSessionLine(const std::string& line, std::optional<Action>& action, std::string& error,
                      const ModuleDescription* module) {
  return ParseSessionLine(line, action, error, ChoicesOf(module));
}

bool ParseSessionText(const std::string& text, const std::string& name, std::vector<Action>& actions,
                      std::string& error, std::vector<std::string>* lines, const ModuleDescription* module) {
  // The byte-order mark is skipped without changing line numbers.
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // `start <= size` lets a text that ends in '\n' read one last empty line, which gives no action.
  // Line numbers count blank and comment lines too.
  for (int number = 1; start <= text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = name + ":" + std::to_string(number);
    if (line.size() > kMaxSessionLineBytes) {
      error = where + ": longer than " + std::to_string(kMaxSessionLineBytes >> 10) + " KiB: not a session line";
      return false;
    }
    if (line.find('\0') != std::string::npos || !ValidUtf8(line)) {
      error = where + ": not text (a NUL byte or invalid UTF-8)";
      return false;
    }
    std::optional<Action> a;
    if (!ParseSessionLine(line, a, error, module)) {
      error = where + ": " + error;
      return false;
    }
    if (a) {
      a->origin = where;
      actions.push_back(*a);
      // `lines` gets each line without its comment, in step with the actions pushed.
      if (lines != nullptr) lines->push_back(ActionText(line));
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  return true;
}

std::vector<std::string> SessionLines(const std::vector<Action>& actions) {
  std::vector<std::string> lines;
  for (const Action& a : actions) {
    switch (a.kind) {
      // The float is written rather than `typed`, and the origin is dropped, so a set of 0.1 reads
      // back as the same float.
      case Action::kSet: lines.push_back("set " + a.target + "=" + FloatText(a.value)); break;
      case Action::kPress: lines.push_back("press " + a.target); break;
      case Action::kCycle: lines.push_back("cycle " + std::to_string(a.count)); break;
      case Action::kDump: lines.push_back("dump"); break;
    }
  }
  return lines;
}


}  // namespace usrhost
