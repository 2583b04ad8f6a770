#pragma once
// A module's declaration as every host reads it: the records GetModuleInfo and GetParamInfo wrote
// (captured with record_capture.hpp, wherever the module runs), decoded field by field, with
// what the module left unwritten and the bytes it touched outside its fields.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/record_layout.hpp"
#include "tools/hostkit/record_capture.hpp"
#include "tools/hostkit/service_rules.hpp"

namespace hostkit {

// The text behind a pointer the module wrote, read within bounds by whoever can reach it.
using TextReader = std::function<std::string(uint32_t address)>;

struct ParamDescription {
  int32_t index = 0;
  int32_t kind = 0;
  std::string caption;
  int32_t isInput = 0;
  int32_t isOutput = 0;
  std::optional<float> minValue, maxValue, defaultValue;
  std::optional<std::string> format, choices;
  bool endsGroup = false;
  std::optional<int32_t> hostWord12, hostWord16, hostWord60;
  std::vector<size_t> strayBytes;  // touched bytes outside the fields a module may write
  RecordImage image;
  // The first stray byte and the field it follows ("byte 80, past ParamInfo.endsGroup"); empty
  // when there is none.
  std::string FirstStrayByte() const;

  bool IsNumeric() const { return kind == kParamNumber || kind == kParamBoundedNumber; }
  bool IsArray() const { return kind == kParamArray; }
  bool IsButton() const { return kind == kParamButton; }
  bool IsOutput() const { return isOutput == 1; }
  // An input that holds one value a host sets: not an output, a button or an array.
  bool IsSettableScalar() const { return !IsOutput() && !IsButton() && !IsArray(); }
  // The value a host starts the parameter at.
  float InitialValue() const { return defaultValue.value_or(0.0f); }
  // What its handle names to the service rules.
  SlotRole Role() const { return IsArray() ? kArraySlot : IsOutput() ? kOutputSlot : kInputSlot; }
  // A List's entries, read from its choices text ("A","B"), in order; empty for other kinds and
  // for choices text that does not parse.
  std::vector<std::string> ChoiceNames() const;
};

struct ModuleDescription {
  std::string name, caption;
  bool captionIsName = false;
  int32_t color = 0;
  int32_t paramCount = 0;
  std::optional<int32_t> hostWord8, hostWord28;
  std::vector<size_t> strayBytes;
  RecordImage image;
  std::vector<ParamDescription> params;
  std::string FirstStrayByte() const;  // as for a parameter's record

  // Index of the parameter with this caption, or of this decimal index; -1 if none.
  int32_t Find(const std::string& captionOrIndex) const;
};

// The module's record decoded; its parameters are added by the caller, one DecodeParam each.
ModuleDescription DecodeModule(const RecordImage& image, const TextReader& text);
ParamDescription DecodeParam(int32_t index, const RecordImage& image, const TextReader& text);

const char* KindName(int32_t kind);

// A List's choices text, as a module declares it: the entries in order, each one in double quotes,
// not empty, with no quote inside, separated by single commas with nothing around them. Nothing
// when the text is not such a list, empty text included, so that every reader of a module's
// choices sees the same entries or none.
std::optional<std::vector<std::string>> ParseChoices(const std::string& text);

}  // namespace hostkit
