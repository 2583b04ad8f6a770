/*
 * Builds CLI11 validators that check option text in usrhost's words. `NumberOption` parses the
 * text by the shared number rule, checks it against the range and, if asked, wholeness, and
 * rewrites it before CLI11 converts it. `OneOf` accepts only an exact word and otherwise lists the
 * words with the nearest one as a hint.
 */
#include "tools/usrhost/cli/option_values.hpp"

#include <cmath>
#include <string>

#include "tools/usrhost/sessions/names.hpp"
#include "tools/usrhost/sessions/number_text.hpp"

namespace usrhost {

CLI::Validator NumberOption(double min, double max, bool whole) {
  const std::string range = std::string(whole ? "a whole number" : "a number") + " from " + NumberText(min) + " to " +
                            NumberText(max);
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        double v;
        std::string why;
        // The parser's own reason comes first, followed by the allowed range, so a malformed value
        // and an out-of-range one both show what to give.
        if (!ParseNumber(text, v, why)) return why + "; give " + range;
        // For example, with 0 to 1000000000 and whole set, "2.5" fails the floor test and "-1"
        // fails the range.
        if (v < min || v > max || (whole && v != std::floor(v))) return "\"" + text + "\" is not " + range;
        // The text is replaced in place: a whole value becomes plain integer digits, so CLI11's
        // integer conversion sees no fraction or exponent.
        text = whole ? std::to_string(static_cast<long long>(v)) : NumberText(v);
        return "";
      },
      "");
}

CLI::Validator OneOf(const std::vector<std::string>& words) {
  return CLI::Validator(
      [words](std::string& text) -> std::string {
        std::string list;
        for (const std::string& w : words) {
          // An exact match returns at once, so the list is only complete when nothing matched.
          if (w == text) return "";
          list += (list.empty() ? "" : ", ") + w;
        }
        const std::vector<std::string> near = Nearest(text, words);
        return "\"" + text + "\" is not one of " + list + (near.empty() ? "" : "; did you mean " + near.front() + "?");
      },
      "");
}

}  // namespace usrhost
