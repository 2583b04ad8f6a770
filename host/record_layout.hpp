#pragma once
// Where each field of the declaration records sits, as byte offsets that do not depend on the
// reader's pointer size: a 64-bit program that reads a 32-bit module's records (the release
// runner) uses them as they are. abi.hpp checks its structs against them.
#include <cstddef>
#include <cstdint>

enum ParamKind : int32_t {
  kParamNumber = 5,         // one float with range, default and format
  kParamBoundedNumber = 6,  // one float confined to a finite range
  kParamButton = 7,         // a push button: no range, default or format
  kParamList = 8,           // value is the 0-based position in `choices`
  kParamArray = 10,         // float array sized and filled by the module
};

// A field a module may write: where it sits, how wide it is and what it is called.
struct RecordField {
  size_t offset;
  size_t size;
  const char* name;
};

// ModuleInfo: every field 4 bytes; pointers are 32-bit addresses in the module's process.
namespace module_info {
constexpr size_t kName = 0, kCaption = 4, kHostWord8 = 8, kColor = 12, kParamCount = 16, kHostWord28 = 28;
constexpr size_t kWrittenBytes = 32;
}  // namespace module_info

namespace param_info {
constexpr size_t kKind = 0, kCaption = 4, kIsInput = 8, kHostWord12 = 12, kHostWord16 = 16, kMinValue = 28,
                 kMaxValue = 32, kDefaultValue = 36, kFormat = 44, kChoices = 48, kIsOutput = 56, kHostWord60 = 60,
                 kEndsGroup = 72;
constexpr size_t kWrittenBytes = 76;
}  // namespace param_info

constexpr RecordField kModuleInfoFields[] = {
    {module_info::kName, 4, "ModuleInfo.name"},   {module_info::kCaption, 4, "ModuleInfo.caption"},
    {module_info::kHostWord8, 4, "ModuleInfo.hostWord8"}, {module_info::kColor, 4, "ModuleInfo.color"},
    {module_info::kParamCount, 4, "ModuleInfo.paramCount"}, {module_info::kHostWord28, 4, "ModuleInfo.hostWord28"},
};
constexpr RecordField kParamInfoFields[] = {
    {param_info::kKind, 4, "ParamInfo.kind"},
    {param_info::kCaption, 4, "ParamInfo.caption"},
    {param_info::kIsInput, 4, "ParamInfo.isInput"},
    {param_info::kHostWord12, 4, "ParamInfo.hostWord12"},
    {param_info::kHostWord16, 4, "ParamInfo.hostWord16"},
    {param_info::kMinValue, 4, "ParamInfo.minValue"},
    {param_info::kMaxValue, 4, "ParamInfo.maxValue"},
    {param_info::kDefaultValue, 4, "ParamInfo.defaultValue"},
    {param_info::kFormat, 4, "ParamInfo.format"},
    {param_info::kChoices, 4, "ParamInfo.choices"},
    {param_info::kIsOutput, 4, "ParamInfo.isOutput"},
    {param_info::kHostWord60, 4, "ParamInfo.hostWord60"},
    {param_info::kEndsGroup, 4, "ParamInfo.endsGroup"},
};
