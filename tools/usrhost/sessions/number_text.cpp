/*
 * Reads and writes numbers as session text shows them. ParseNumber accepts the words nan and inf
 * only when allowed, and otherwise requires plain decimal syntax before calling strtod. It
 * explains rejected text: hex, a comma used as the decimal mark, or a value beyond double.
 * NumberText writes whole numbers without an exponent, and other numbers with the fewest
 * significant digits that read back to the same double.
 */
#include "tools/usrhost/sessions/number_text.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace usrhost {
namespace {

bool Digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// [+-] digits [. digits] [e [+-] digits], with at least one digit before the exponent.
bool DecimalSyntax(const std::string& s) {
  // Digits before and after the dot are counted together, so ".5" and "5." pass while "." and "e5"
  // fail; any trailing text fails too.
  size_t i = 0, digits = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  for (; i < s.size() && Digit(s[i]); ++i) ++digits;
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && Digit(s[i]); ++i) ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exponent = 0;
    for (; i < s.size() && Digit(s[i]); ++i) ++exponent;
    if (exponent == 0) return false;
  }
  return i == s.size();
}

bool NonFiniteWord(const std::string& text, double& value) {
  std::string s;
  for (char c : text) s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Case is ignored and one sign is allowed, but the sign is used only for infinity: "-nan" yields
  // plain NaN.
  const bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.erase(0, 1);
  if (s == "nan") return value = NAN, true;
  if (s == "inf" || s == "infinity") return value = negative ? -INFINITY : INFINITY, true;
  return false;
}

}  // namespace

bool ReadsAsDecimalComma(const std::string& s, double& value) {
  const size_t comma = s.find(',');
  // Needs exactly one comma with a digit on each side: "0,5" reads as 0.5, while ",5" and "1,2,3"
  // do not.
  if (comma == std::string::npos || comma == 0 || comma + 1 >= s.size() || !Digit(s[comma - 1]) ||
      !Digit(s[comma + 1]) || s.find(',', comma + 1) != std::string::npos) {
    return false;
  }
  const std::string dotted = s.substr(0, comma) + "." + s.substr(comma + 1);
  if (!DecimalSyntax(dotted)) return false;
  value = std::strtod(dotted.c_str(), nullptr);
  return true;
}

bool ParseNumber(const std::string& text, double& value, std::string& why, NonFinite nonFinite) {
  const std::string quoted = "\"" + text + "\"";
  if (NonFiniteWord(text, value)) {
    if (nonFinite == NonFinite::kAllowed) return true;
    return why = quoted + " is not a finite number", false;
  }
  if (!DecimalSyntax(text)) {
    const size_t x = text.find_first_of("xX");
    // Hex is named only when the x follows a 0, as in "0x10".
    if (x != std::string::npos && x > 0 && text[x - 1] == '0') {
      why = quoted + " is not a decimal number (hex is not read)";
    } else if (double dotted; ReadsAsDecimalComma(text, dotted)) {
      why = quoted + " is not a number: the decimal mark is '.' (" + NumberText(dotted) + ")";
    } else {
      why = quoted + " is not a number";
    }
    return false;
  }
  // The text is already syntax-checked; overflow to infinity, as with "1e999", is refused below.
  value = std::strtod(text.c_str(), nullptr);
  if (std::isinf(value)) return why = quoted + " is beyond double precision", false;
  return true;
}

bool LooksNumeric(const std::string& text) {
  return !text.empty() && (Digit(text[0]) || text[0] == '.' || ((text[0] == '-' || text[0] == '+') && text.size() > 1 &&
                                                                 (Digit(text[1]) || text[1] == '.')));
}

std::string NumberText(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[40];
  // Whole numbers as a user types them, "1000000000" rather than "1e+09".
  if (v == std::trunc(v) && std::fabs(v) < 1e16) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  // Tries 1 to 17 significant digits and stops at the first that reads back equal. 17 always
  // round-trips a double, and 0.1 stops at 1.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

}  // namespace usrhost
