#pragma once
// What Vek Random Array does with a "Mode" that is none of its two choices, for a warning before a
// run: the module truncates the value toward zero; 0 and 1 are the choices, and any other whole
// number falls between them.
#include <string>

#include "tools/usrhost/standin/discovery.hpp"

namespace usrhost {

// Empty unless `value` is a "Mode" of Vek Random Array other than exactly 0 or 1.
std::string ModeWarning(const ModuleDescription& module, const ParamDescription& param, double value);

}  // namespace usrhost
