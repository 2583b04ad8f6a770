/*
 * Draws a module's outputs as an SVG picture. It first resolves the compared parameter and the
 * outputs to draw, and gives a scalar-only module with no sweep a default one. For each compared
 * value it starts a fresh instance, replays the actions, sets the value, presses the buttons, and
 * then either runs the sweep or takes one snapshot. The resulting series go into one panel per
 * value side by side, or into one shared panel. A caption lists the settings that differ from
 * their defaults. `ParseVary` and `DecimalCommaWarning` read and check the --vary text.
 */
#include "tools/usrhost/plots/plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/usrhost/sessions/float_text.hpp"
#include "tools/usrhost/sessions/number_text.hpp"
#include "tools/usrhost/plots/svg_plot.hpp"

namespace usrhost {
namespace {

// Formats a setting as "caption = value". A List shows the choice's name only when v is a whole
// index inside the names: with three names, 2 shows names[2], while 3 or 1.5 fall back to the
// number.
std::string Setting(const ModuleDescription& m, int32_t index, float v) {
  const ParamDescription& p = m.params[index];
  if (p.kind == kParamList && p.choices) {
    // Show the chosen entry's name.
    const std::vector<std::string> names = p.ChoiceNames();
    if (v >= 0 && v < static_cast<float>(names.size()) && v == std::floor(v)) {
      return p.caption + " = " + names[static_cast<size_t>(v)];
    }
  }
  return p.caption + " = " + FloatText(v);
}

// Inputs that differ from their declared defaults, except those the picture varies or sweeps.
std::vector<std::string> Differences(const Instance& in, const std::vector<int32_t>& skip) {
  std::vector<std::string> out;
  for (const ParamDescription& p : in.module().params) {
    // Outputs and buttons are never listed as settings.
    if (p.IsOutput() || p.kind == kParamButton) continue;
    if (std::find(skip.begin(), skip.end(), p.index) != skip.end()) continue;
    // The comparison is exact, so a value one float step away from its default is still listed.
    if (in.value(p.index) != p.InitialValue()) out.push_back(Setting(in.module(), p.index, in.value(p.index)));
  }
  return out;
}

}  // namespace

bool ParseVary(const std::string& text, PlotOptions& o, std::string& error) {
  std::string name, list;
  if (!ParseAssignment(text, name, list)) {
    error = "--vary reads NAME=v1,v2,...: \"" + text + "\"";
    return false;
  }
  o.varyName = name;
  std::stringstream ss(list);
  // `getline` splits on commas; a trailing comma ("1,2,") yields no empty third item.
  for (std::string item; std::getline(ss, item, ',');) {
    double v;
    std::string why;
    if (!ParseNumber(TrimBlanks(item), v, why, NonFinite::kAllowed)) {
      error = "--vary \"" + text + "\": " + why;
      return false;
    }
    o.varyValues.push_back(static_cast<float>(v));
    o.varyTyped.push_back(v);
  }
  // The count is checked after parsing, so a bad number is reported before a wrong count.
  if (o.varyValues.empty() || o.varyValues.size() > 7) {
    error = "--vary takes 1 to 7 values";
    return false;
  }
  return true;
}

std::string DecimalCommaWarning(const std::string& text, const ParamDescription& p) {
  std::string name, list;
  double single;
  if (!ParseAssignment(text, name, list) || !ReadsAsDecimalComma(list, single)) return "";
  const auto inside = [&p](double v) {
    return (!p.minValue || v >= *p.minValue) && (!p.maxValue || v <= *p.maxValue);
  };
  const std::string first = list.substr(0, list.find(',')), second = list.substr(list.find(',') + 1);
  // With a range of 0 to 3, "X=2,5" warns, because 5 is outside and 2.5 is inside. With 0 to 10 it
  // is silent, because both 2 and 5 are inside.
  if (!inside(single) || (inside(std::strtod(first.c_str(), nullptr)) && inside(std::strtod(second.c_str(), nullptr)))) {
    return "";
  }
  return "--vary \"" + text + "\" compares the two values " + first + " and " + second + "; for the one value " +
         NumberText(single) + " write \"" + first + "." + second + "\": the decimal mark is '.', and ',' separates values";
}

bool MakePlot(const PluginLibrary& library, const ModuleDescription& m, const PlotOptions& o, std::ostream& svg,
              std::string& error, FailureKind* kind) {
  const int32_t vary = o.varyName.empty() ? -1 : m.Find(o.varyName);
  if (!o.varyName.empty() && vary < 0) {
    error = "no parameter \"" + o.varyName + "\"";
    return false;
  }
  std::vector<int32_t> outputs;
  for (const std::string& name : o.outputs) {
    const int32_t i = m.Find(name);
    if (i < 0 || !m.params[i].IsOutput()) {
      error = "\"" + name + "\" is not an output";
      return false;
    }
    outputs.push_back(i);
  }
  bool hasArrays = false;
  // `hasArrays` is true when any output is an array; it picks both the default outputs and the
  // axis.
  for (const ParamDescription& p : m.params) hasArrays |= p.IsOutput() && p.IsArray();
  if (outputs.empty()) {
    // With no outputs named, the default is every output of the same shape as `hasArrays`. With a
    // compared value, only the first one is kept, because `outputs.empty()` turns false after the
    // first push.
    for (const ParamDescription& p : m.params) {
      // Compared variants draw one output each, or the picture gets crowded.
      if (p.IsOutput() && (p.IsArray() == hasArrays) && (vary < 0 || outputs.empty())) outputs.push_back(p.index);
    }
  }
  std::optional<Sweep> sweep = o.sweep;
  if (!hasArrays && !sweep) {
    int32_t firstInput = -1;
    for (const ParamDescription& p : m.params) {
      if (!p.IsOutput() && p.IsNumeric() && firstInput < 0) firstInput = p.index;
    }
    if (firstInput < 0) {
      error = "nothing to sweep: give --sweep NAME=FROM:TO:STEP";
      return false;
    }
    // This default sweeps the first numeric input from 0 to 10 by 0.01, giving 1001 steps, one
    // snapshot each.
    sweep = Sweep{m.params[firstInput].caption, 0, 10, 0.01};
  }
  const int32_t swept = sweep ? m.Find(sweep->target) : -1;
  // If the compared parameter is also the swept one, each step's Set would override the compared
  // value.
  if (vary >= 0 && vary == swept) {
    error = "--vary \"" + m.params[vary].caption + "\" is the swept parameter" + (o.sweep ? "" : " (plot sweeps it when no --sweep is given)") +
            ": every curve would be the same";
    return false;
  }
  if (o.element && !(sweep && hasArrays)) {
    error = "--element picks the element of an array drawn against a sweep: give --sweep, for a module with array outputs";
    return false;
  }
  const size_t element = o.element.value_or(0);

  std::vector<float> variants = o.varyValues;
  // With no compared value, this single placeholder drives one pass and is never set, because
  // `vary` is -1.
  if (variants.empty()) variants.push_back(0.0f);
  std::vector<Panel> panels;
  std::vector<std::string> caption;
  for (float value : variants) {
    // Each compared value gets its own instance, so no state carries from one curve to the next.
    Instance in(library, m);
    if (!in.Start()) {
      if (kind != nullptr) *kind = FailureKind::kMisuse;
      error = MisuseText(in.misuse(), false);
      return false;
    }
    std::vector<Outputs> snapshots;
    if (!Drive(in, o.actions, std::nullopt, snapshots, error)) return false;
    // The compared value is set after the actions, so it overrides any -s of the same parameter.
    if (vary >= 0) in.Set(vary, value);
    // Pictures show computed outputs: every button is pressed once after the settings.
    for (const ParamDescription& p : m.params) {
      if (p.kind == kParamButton && o.pressButtons) in.Notify(p.index);
    }
    // Snapshots taken while replaying the actions are dropped; only the sweep or the final state
    // is drawn.
    snapshots.clear();
    if (sweep) {
      if (!Drive(in, {}, sweep, snapshots, error)) return false;
    } else {
      snapshots.push_back(Snapshot(in, "end"));
    }
    // Misuse is checked only after driving, so anything the module did wrong during the sweep ends
    // the plot.
    if (!in.misuse().empty()) {
      if (kind != nullptr) *kind = FailureKind::kMisuse;
      error = MisuseText(in.misuse(), true);
      return false;
    }
    // The caption is built from the first variant only, skipping the compared and swept
    // parameters.
    if (caption.empty()) {
      std::vector<int32_t> skip = {vary, swept};
      const auto diff = Differences(in, skip);
      caption.push_back(diff.empty() ? "All other settings at their defaults." : "Settings that differ from the defaults:");
      std::string line;
      for (const std::string& d : diff) {
        // A line is flushed before it would pass 110 characters; a single longer setting still
        // gets a line of its own.
        if (line.size() + d.size() > 110) {
          caption.push_back("  " + line);
          line.clear();
        }
        line += (line.empty() ? "" : ",  ") + d;
      }
      if (!line.empty()) caption.push_back("  " + line);
    }
    const std::string variantLabel = vary >= 0 ? Setting(m, vary, value) : "";
    // Side by side adds a panel per value; otherwise every series goes into the first panel.
    if (o.sideBySide || panels.empty()) {
      Panel p;
      p.title = o.sideBySide ? variantLabel : "";
      p.xLabel = sweep ? "\"" + sweep->target + "\"" : "element index";
      for (int32_t i : outputs) p.yLabel += (p.yLabel.empty() ? "" : ", ") + ("\"" + m.params[i].caption + "\"");
      if (sweep && hasArrays) p.yLabel += ", element " + std::to_string(element);
      panels.push_back(p);
    }
    for (int32_t index : outputs) {
      Series s;
      s.label = m.params[index].caption + (vary >= 0 && !o.sideBySide ? " (" + variantLabel + ")" : "");
      // Whole-number arrays are drawn as steps, one element wide; against a sweep, as lines.
      const ParamDescription& p = m.params[index];
      // Steps are used only without a sweep, and only for arrays whose declared format is exactly
      // "%.0f".
      s.steps = !sweep && p.IsArray() && p.format && *p.format == "%.0f";
      if (sweep) {
        for (const Outputs& snap : snapshots) {
          // `swept` is filled by `Drive` for every sweep snapshot, so it is present here.
          const double x = snap.swept->second;
          for (const auto& [i, v] : snap.values) {
            if (i == index) s.x.push_back(x), s.y.push_back(v);
          }
          // An array drawn against a sweep: its one element, where the array is that long.
          for (const auto& [i, a] : snap.arrays) {
            // At steps where the array is no longer than `element`, that step adds no point, so
            // the curve can have gaps.
            if (i == index && element < a.size()) s.x.push_back(x), s.y.push_back(a[element]);
          }
        }
      } else {
        // Without a sweep, the last snapshot is the single "end" snapshot pushed above.
        for (const auto& [i, a] : snapshots.back().arrays) {
          if (i != index) continue;
          for (size_t e = 0; e < a.size(); ++e) {
            s.x.push_back(static_cast<double>(e));
            s.y.push_back(a[e]);
          }
        }
      }
      panels.back().series.push_back(s);
    }
  }
  bool anyFinite = false, anyPoint = false;
  for (const Panel& p : panels) {
    for (const Series& s : p.series) {
      anyPoint = anyPoint || !s.y.empty();
      for (double y : s.y) anyFinite = anyFinite || std::isfinite(y);
    }
  }
  // No points at all and no finite points are refused separately, each with its own reason.
  if (!anyPoint) {
    error = sweep ? "nothing to draw: no array is longer than element " + std::to_string(element) + " at any step of the sweep"
                  : "nothing to draw: every array is empty";
    return false;
  }
  if (!anyFinite) {
    error = "nothing to draw: every value is NaN or infinite";
    return false;
  }
  const std::string title = !o.title.empty() ? o.title : m.name + (vary >= 0 ? ": \"" + m.params[vary].caption + "\" compared" : "");
  WriteSvg(svg, panels, title, caption);
  return true;
}

}  // namespace usrhost
