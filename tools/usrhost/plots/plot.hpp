#pragma once
// `usrhost plot`: what a module outputs, as a picture. The same driving options as `run`, plus
// variants of one setting overlaid or side by side. Scalar outputs are drawn against a sweep;
// arrays element by element, or, against a sweep, one element of each (element 0 by default).
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/usrhost/sessions/drive.hpp"
#include "tools/usrhost/sessions/names.hpp"

namespace usrhost {

struct PlotOptions {
  std::vector<Action> actions;        // applied to every variant first
  std::optional<Sweep> sweep;         // single-value modules: one cycle per input value
  std::string varyName;               // a setting to compare, or empty
  std::vector<float> varyValues;
  std::vector<double> varyTyped;      // the same as written, before they became floats
  std::vector<std::string> outputs;   // which outputs to draw; empty: a sensible choice
  std::optional<size_t> element;      // a sweep of array outputs draws this element (default 0)
  bool sideBySide = false;
  bool pressButtons = true;  // press every button after the settings, so arrays are computed
  std::string title;
};

// Parses "NAME=v1,v2,v3" (by the number rule; NaN and infinities allowed).
bool ParseVary(const std::string& text, PlotOptions& options, std::string& error);
// Said when "NAME=A,B" compares two values where one value with a decimal comma was surely meant:
// one of the two is outside the parameter's declared range and the decimal reading is inside it.
std::string DecimalCommaWarning(const std::string& text, const ParamDescription& param);

bool MakePlot(const PluginLibrary& library, const ModuleDescription& module, const PlotOptions& options,
              std::ostream& svg, std::string& error, FailureKind* kind = nullptr);

}  // namespace usrhost
