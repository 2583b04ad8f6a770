/*
 * Builds the warning shown before a run when Vek Random Array's "Mode" is given anything but
 * exactly 0 or 1. It converts the value with the module's own function, so the message names the
 * whole number the module actually reads and says which choice, or neither, that number acts as.
 */
#include "tools/usrhost/vek/vek_mode.hpp"

#include <cmath>

#include "host/convert.hpp"
#include "tools/usrhost/sessions/number_text.hpp"

namespace usrhost {

std::string ModeWarning(const ModuleDescription& m, const ParamDescription& p, double value) {
  // Returns before any conversion, so another module or parameter, or 0 or 1 here, gets no text.
  if (m.name != "Vek Random Array" || p.caption != "Mode" || value == 0 || value == 1) return "";
  const std::string head = "\"Mode\" = " + NumberText(value) + ": Vek Random Array ";
  // The module's own conversion of the value it reads.
  const int32_t mode = vek::TruncToInt32(value);
  if (std::isnan(value)) return head + "reads NaN as 0, \"Automatic Update\"";
  if (mode == 0) return head + "truncates it toward zero, to 0: \"Automatic Update\"";
  if (mode == 1) return head + "truncates it toward zero, to 1: \"Update on Click\"";
  return head + "truncates it toward zero, to " + std::to_string(mode) +
         ", which is neither choice: a new \"Random Seed\" or \"Array Size\" applies at once, as in \"Automatic "
         "Update\", but the arrays are filled only when \"Calculate Array\" is pressed, as in \"Update on Click\"";
}

}  // namespace usrhost
