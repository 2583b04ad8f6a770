#pragma once
// The one rule for a number a user types, in options, settings, sweeps and session lines: decimal
// digits with '.' as the decimal mark and an optional exponent ("-1.5", ".5", "2e-3"); no hex, no
// blanks, no decimal comma. "nan", "inf" and "-inf" (any case) only where a value a host never
// sends is welcome. A number beyond double precision is refused.
#include <string>

namespace usrhost {

enum class NonFinite { kRefused, kAllowed };

// False with `why` set ("\"0x10\" is not a decimal number ...") when `text` breaks the rule.
bool ParseNumber(const std::string& text, double& value, std::string& why, NonFinite nonFinite = NonFinite::kRefused);
// "0,5" where 0.5 was meant: one comma between digits, which read with a '.' is a number (`value`).
bool ReadsAsDecimalComma(const std::string& text, double& value);
// Whether a text that is no number was meant as one (it starts like one), so that its error is
// worth more than a grammar's.
bool LooksNumeric(const std::string& text);
// The shortest text that reads back as the same double ("4294967296", "1e+20", "0.1").
std::string NumberText(double v);

}  // namespace usrhost
