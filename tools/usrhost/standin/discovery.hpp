#pragma once
// Reads a module's declaration the way a host does: into host-owned records pre-filled with a
// marker, so that what the module wrote, and what it did not, can both be seen. The records are
// captured and decoded as every host of the project does (tools/hostkit/declaration.hpp).
#include <cstdint>
#include <string>

#include "tools/hostkit/declaration.hpp"
#include "tools/usrhost/standin/plugin_library.hpp"

namespace usrhost {

using hostkit::kRecordBytes;
using hostkit::KindName;
using hostkit::ModuleDescription;
using hostkit::ParamDescription;
using hostkit::ParseChoices;
using hostkit::RecordImage;

// Largest parameter count a description reads, so a broken module cannot make discovery unbounded.
constexpr int32_t kMaxParams = 1024;

ModuleDescription Describe(const PluginLibrary& library);
ParamDescription DescribeParam(const PluginLibrary& library, int32_t index);
// Text behind a pointer from the module, read up to a bounded length.
std::string ModuleText(const void* text);

}  // namespace usrhost
