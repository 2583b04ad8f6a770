#pragma once
// Misuse in words: one line per event, the same from every program that plays the host, so that
// usrhost and the release runner report a module's fault alike.
#include <string>

#include "tools/hostkit/service_rules.hpp"

namespace hostkit {

// "SetArrayElement(16) on \"Float Out\" of length 16". `name` is the parameter as the report names
// it (quoted caption); `entryPoint`, when known, is the module's entry point that was running,
// which points to the fault where the handle names no parameter.
std::string MisuseText(const MisuseEvent& event, const std::string& name, const char* entryPoint = nullptr);

// The service's own name ("SetArrayLength").
const char* ServiceName(Service service);

}  // namespace hostkit
