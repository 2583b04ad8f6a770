#pragma once
// Option values checked in usrhost's own words: numbers (-c, --element, --level, --seed, --timeout,
// --seconds) by the one number rule of sessions/number_text.hpp, within a range, whole where the
// option counts something; and words from a short list (--format).
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace usrhost {

// A CLI11 transform: refuses what breaks the rule or the range, and hands CLI11's own conversion
// the number in plain decimal (it would read "010" as octal and "0x10" as hex).
CLI::Validator NumberOption(double min, double max, bool whole);
// One of `words`, exactly; else the nearest is suggested.
CLI::Validator OneOf(const std::vector<std::string>& words);

}  // namespace usrhost
