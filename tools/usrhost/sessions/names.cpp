/*
 * Resolves the names a session gives parameters, and checks values against their declarations.
 * ResolveParameter tries an exact match through Find, then a caption that matches exactly one
 * parameter when case is ignored, and then filters by use. On failure it lists the usable
 * parameters or up to three near misses from Nearest. CheckActions applies this to set and press
 * actions and to a sweep, rewrites each target to a canonical name, and collects ValueWarning
 * texts without failing. ChoiceValue and ChoicesOf let the session grammar read a List by its
 * choice's text, and ParseModuleSessionLines joins parsing with CheckActions while dropping
 * warnings.
 */
#include "tools/usrhost/sessions/names.hpp"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tools/usrhost/sessions/float_text.hpp"
#include "tools/usrhost/sessions/number_text.hpp"

namespace usrhost {
namespace {

std::string Lower(std::string s) {
  // ASCII case folding only, through tolower on each byte.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}


// Levenshtein distance kept in a single row: row[j] is the distance from a's first i characters to
// b's first j, and diagonal carries the previous row's value at j-1. For example, "gain" against
// "gian" gives 2, since two substitutions are needed.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

bool Fits(const ParamDescription& p, ParamUse use) {
  switch (use) {
    // Settable means an input that is neither a button nor an array; the return after the switch
    // is reached only for a value outside the enum.
    case ParamUse::kSet: return !p.IsOutput() && p.kind != kParamButton && !p.IsArray();
    case ParamUse::kPress: return p.kind == kParamButton;
    case ParamUse::kShow: return p.IsOutput();
  }
  return true;
}

const char* UseWords(ParamUse use) {
  switch (use) {
    case ParamUse::kSet: return "can be set";
    case ParamUse::kPress: return "can be pressed";
    case ParamUse::kShow: return "are outputs";
  }
  return "";
}

std::string Quoted(const std::vector<std::string>& names) {
  std::string out;
  // {"A","B"} gives "A", "B" with quotes; an empty list gives "none".
  for (const std::string& n : names) out += (out.empty() ? "\"" : ", \"") + n + "\"";
  return out.empty() ? "none" : out;
}

// "A" (0), "B" (1): a List's choices with the values that pick them.
std::string ChoiceList(const std::vector<std::string>& names) {
  std::string list;
  // {"Off","On"} gives "Off" (0), "On" (1).
  for (size_t i = 0; i < names.size(); ++i) list += (i ? ", \"" : "\"") + names[i] + "\" (" + std::to_string(i) + ")";
  return list;
}

}  // namespace

// A List set by one of its choices' text, ignoring case: the choice's position.
bool ChoiceValue(const ModuleDescription* m, const std::string& name, const std::string& text, double& v,
                 std::string& error) {
  // A null module, or a name that is no List, returns false with error untouched;
  // ResolveParameter's own message goes to a discarded string.
  if (m == nullptr) return false;
  std::string ignored;
  const std::optional<int32_t> index = ResolveParameter(*m, name, ParamUse::kSet, ignored);
  if (!index || m->params[static_cast<size_t>(*index)].kind != kParamList) return false;
  const ParamDescription& p = m->params[static_cast<size_t>(*index)];
  const std::vector<std::string> names = p.ChoiceNames();
  for (size_t i = 0; i < names.size(); ++i) {
    // The first match wins, so a choice text that appears twice resolves to its first position.
    if (Lower(names[i]) == Lower(text)) return v = static_cast<double>(i), true;
  }
  // Reached only for a List whose choice text was not found; a List with no choice names says
  // "none that parse".
  error = "\"" + p.caption + "\" has no choice \"" + text + "\"; its choices: " +
          (names.empty() ? std::string("none that parse") : ChoiceList(names));
  return false;
}


std::vector<std::string> Nearest(const std::string& name, const std::vector<std::string>& candidates) {
  std::vector<std::pair<size_t, std::string>> near;
  for (const std::string& c : candidates) {
    const size_t d = EditDistance(Lower(name), Lower(c));
    // A name cut short ("fuzz.hostil") is near its whole too.
    const bool start = name.size() >= 3 && Lower(c).rfind(Lower(name), 0) == 0;
    // A candidate is near within 2 edits, or within a third of its own length for long captions (a
    // 12-character caption allows 4). A case-insensitive prefix of at least three characters
    // counts at any distance.
    if (d <= std::max<size_t>(2, c.size() / 3) || start) near.emplace_back(d, c);
  }
  // stable_sort keeps candidates at equal distance in their original order, and only the three
  // nearest survive.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (near.size() > 3) near.resize(3);
  std::vector<std::string> names;
  for (const auto& n : near) names.push_back(n.second);
  return names;
}

std::optional<int32_t> ResolveParameter(const ModuleDescription& m, const std::string& name, ParamUse use,
                                        std::string& error) {
  std::optional<int32_t> index;
  // An exact match through Find wins. Only when it fails are captions compared ignoring case, and
  // two or more such matches count as none, falling through to the suggestions.
  const int32_t exact = m.Find(name);
  if (exact >= 0) {
    index = exact;
  } else {
    std::vector<int32_t> folded;
    for (const ParamDescription& p : m.params) {
      if (Lower(p.caption) == Lower(name)) folded.push_back(p.index);
    }
    if (folded.size() == 1) index = folded.front();
  }
  // The usable list serves both error messages below.
  std::vector<std::string> usable;
  for (const ParamDescription& p : m.params) {
    if (Fits(p, use)) usable.push_back(p.caption);
  }
  if (index) {
    const ParamDescription& p = m.params[static_cast<size_t>(*index)];
    if (Fits(p, use)) return index;
    // A found parameter of the wrong use is described by what it is, checked in order: output,
    // button, array. For example, setting an output gives "is an output, which the module sets".
    const std::string what = p.IsOutput() ? "an output, which the module sets"
                             : p.kind == kParamButton ? "a button, which is pressed, not set"
                             : p.IsArray() ? "an array"
                             : use == ParamUse::kShow ? "not an output" : "not a button";
    error = "\"" + p.caption + "\" is " + what + "; " +
            (usable.empty() ? "\"" + m.name + "\" has no parameters that " + std::string(UseWords(use))
                            : "in \"" + m.name + "\" these " + UseWords(use) + ": " + Quoted(usable));
    return std::nullopt;
  }
  // Suggestions come only from usable parameters, so a near caption of the wrong kind is never
  // offered.
  const std::vector<std::string> suggestions = Nearest(name, usable);
  error = "no parameter \"" + name + "\" in \"" + m.name + "\"" +
          (suggestions.empty() ? "; these " + std::string(UseWords(use)) + ": " + Quoted(usable)
                               : "; did you mean " + Quoted(suggestions) + "?");
  return std::nullopt;
}

// Returns the first problem found. First, a finite typed number that became infinite as float,
// such as 1e39. Then any non-finite value. Then a List value that is not a whole choice position,
// such as 1.5, or 2 with two choices. Last, a value outside the declared range. The default typed
// of NaN skips the first check.
std::string ValueWarning(const ParamDescription& p, float v, double typed) {
  if (std::isfinite(typed) && std::isinf(v)) {
    return "\"" + p.caption + "\" = " + NumberText(typed) + " overflows single precision (at most " +
           FloatText(FLT_MAX) + "), so the host sends " + FloatText(v);
  }
  if (!std::isfinite(v)) return "\"" + p.caption + "\" = " + FloatText(v) + " is not a finite number";
  const std::vector<std::string> choices = p.kind == kParamList ? p.ChoiceNames() : std::vector<std::string>{};
  // Skipped for a List whose choice names are empty.
  if (!choices.empty() && !(v >= 0 && v < static_cast<float>(choices.size()) && v == std::floor(v))) {
    return "\"" + p.caption + "\" = " + FloatText(v) + " is not one of its choices: " + ChoiceList(choices);
  }
  if ((p.minValue && v < *p.minValue) || (p.maxValue && v > *p.maxValue)) {
    return "\"" + p.caption + "\" = " + FloatText(v) + " is outside its declared range " +
           (p.minValue ? FloatText(*p.minValue) : "?") + " to " + (p.maxValue ? FloatText(*p.maxValue) : "?");
  }
  return "";
}

namespace {
// The caption where it names the parameter unambiguously (it reads better in labels), else the index.
std::string CanonicalName(const ModuleDescription& m, int32_t index) {
  const std::string& caption = m.params[static_cast<size_t>(index)].caption;
  // When Find(caption) lands on another parameter that shares the caption, the index text is used
  // instead, so the target resolves back to this parameter.
  return m.Find(caption) == index ? caption : std::to_string(index);
}
}  // namespace

bool CheckActions(const ModuleDescription& m, std::vector<Action>& actions, std::optional<Sweep>& sweep,
                  std::vector<std::string>& warnings, std::string& error) {
  for (Action& a : actions) {
    // Only set and press carry parameter names; every other action kind is left as it is.
    if (a.kind != Action::kSet && a.kind != Action::kPress) continue;
    const std::optional<int32_t> index =
        ResolveParameter(m, a.target, a.kind == Action::kSet ? ParamUse::kSet : ParamUse::kPress, error);
    if (!index) {
      // Stops at the first unresolved name, prefixed with where it was written when that is known.
      if (!a.origin.empty()) error = a.origin + ": " + error;
      return false;
    }
    a.target = CanonicalName(m, *index);
    if (a.kind == Action::kSet) {
      const std::string w = ValueWarning(m.params[static_cast<size_t>(*index)], a.value, a.typed);
      // A warning never fails the check; the value is kept as given.
      if (!w.empty()) warnings.push_back(w + (a.origin.empty() ? "" : " (" + a.origin + ")") + "; applied as given, though a host never sends it");
    }
  }
  if (sweep) {
    const std::optional<int32_t> index = ResolveParameter(m, sweep->target, ParamUse::kSet, error);
    if (!index) {
      error = "--sweep: " + error;
      return false;
    }
    sweep->target = CanonicalName(m, *index);
    const ParamDescription& p = m.params[static_cast<size_t>(*index)];
    // Both endpoints are checked, and each gets its own warning.
    for (double end : {sweep->from, sweep->to}) {
      const std::string w = ValueWarning(p, static_cast<float>(end), end);
      if (!w.empty()) warnings.push_back("--sweep: " + w + "; swept as given, though a host never sends it");
    }
    // A host sends float32: a step finer than its resolution repeats values.
    for (double at : {sweep->from, sweep->to}) {
      const float f = static_cast<float>(at);
      // The resolution is the gap from |f| to the next float above it; at 1.0 that is 2^-23 (about
      // 1.19e-7), so a step of 1e-8 warns. The break limits this to one warning.
      if (sweep->step < static_cast<double>(std::nextafter(std::fabs(f), INFINITY) - std::fabs(f))) {
        warnings.push_back("--sweep: the step " + FloatText(static_cast<float>(sweep->step)) +
                           " is below float32 resolution at " + FloatText(f) + ": rows there repeat the same value");
        break;
      }
    }
  }
  return true;
}


ChoiceReader ChoicesOf(const ModuleDescription* module) {
  if (module == nullptr) return {};
  // The lambda holds only the pointer, so the module must outlive the returned reader.
  return [module](const std::string& name, const std::string& text, double& v, std::string& why) {
    return ChoiceValue(module, name, text, v, why);
  };
}

bool ParseModuleSessionLines(const ModuleDescription& module, const std::vector<std::string>& lines,
                             const std::vector<std::string>& origins, const std::string& name,
                             std::vector<Action>& actions, std::string& error) {
  if (!ParseSessionLines(lines, origins, name, actions, error, ChoicesOf(&module))) return false;
  // With no sweep and the warnings discarded, recorded values a host would not send pass without
  // notice.
  std::optional<Sweep> none;
  std::vector<std::string> warnings;
  return CheckActions(module, actions, none, warnings, error);
}

}  // namespace usrhost
