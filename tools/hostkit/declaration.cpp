/*
 * Decodes captured declaration records into descriptions a host can check and print. Each field is
 * read only where both capture calls left it alike, so an unwritten field becomes nullopt or a
 * stated default, and text fields are followed through the caller's TextReader. Bytes the module
 * touched outside the listed fields are gathered as stray offsets, and FirstStrayByte names the
 * first of them by the field it follows. Find resolves a parameter by caption or decimal index,
 * and ParseChoices splits a List's choices text strictly, refusing anything that is not a quoted,
 * comma-separated list.
 */
#include "tools/hostkit/declaration.hpp"

#include <cstddef>

namespace hostkit {
namespace {

template <size_t N>
bool InField(size_t offset, const RecordField (&fields)[N]) {
  for (const RecordField& f : fields) {
    // A byte belongs to a field in the half-open range offset to offset + size; a 4-byte field at
    // 12 covers bytes 12 to 15, so byte 16 lies outside it.
    if (offset >= f.offset && offset < f.offset + f.size) return true;
  }
  return false;
}

template <size_t N>
std::vector<size_t> StrayBytes(const RecordImage& r, const RecordField (&fields)[N]) {
  std::vector<size_t> stray;
  // Scans the whole oversized record, so writes past the last field are caught too; offsets come
  // out ascending, which lets FirstStrayByte take the front as the lowest.
  for (size_t i = 0; i < kRecordBytes; ++i) {
    if (r.ByteTouched(i) && !InField(i, fields)) stray.push_back(i);
  }
  return stray;
}

// "byte 80, past ParamInfo.endsGroup": the byte, and the last field that ends at or before it.
template <size_t N>
std::string NameStrayByte(size_t byte, const RecordField (&fields)[N]) {
  const RecordField* before = nullptr;
  for (const RecordField& f : fields) {
    // Keeps the field with the greatest offset among those ending at or before the byte; a byte
    // ahead of every field matches none.
    if (f.offset + f.size <= byte && (before == nullptr || f.offset > before->offset)) before = &f;
  }
  return "byte " + std::to_string(byte) + (before != nullptr ? std::string(", past ") + before->name : ", before every field");
}

std::optional<int32_t> OptInt(const RecordImage& r, size_t offset) {
  if (!r.Written(offset)) return std::nullopt;
  return r.Int(offset);
}
std::optional<float> OptFloat(const RecordImage& r, size_t offset) {
  if (!r.Written(offset)) return std::nullopt;
  return r.Float(offset);
}
std::optional<std::string> OptText(const RecordImage& r, size_t offset, const TextReader& text) {
  // A written zero word counts as no text, so the reader is never asked for address 0.
  if (!r.Written(offset) || r.Word(offset) == 0) return std::nullopt;
  return text(r.Word(offset));
}

}  // namespace

ParamDescription DecodeParam(int32_t index, const RecordImage& r, const TextReader& text) {
  ParamDescription p;
  p.index = index;
  p.image = r;
  // Unlike the optional fields, an unwritten kind simply reads as 0.
  p.kind = r.Written(param_info::kKind) ? r.Int(param_info::kKind) : 0;
  p.caption = OptText(r, param_info::kCaption, text).value_or("");
  p.isInput = OptInt(r, param_info::kIsInput).value_or(0);
  p.hostWord12 = OptInt(r, param_info::kHostWord12);
  p.hostWord16 = OptInt(r, param_info::kHostWord16);
  p.minValue = OptFloat(r, param_info::kMinValue);
  p.maxValue = OptFloat(r, param_info::kMaxValue);
  p.defaultValue = OptFloat(r, param_info::kDefaultValue);
  p.format = OptText(r, param_info::kFormat, text);
  p.choices = OptText(r, param_info::kChoices, text);
  p.isOutput = OptInt(r, param_info::kIsOutput).value_or(0);
  p.hostWord60 = OptInt(r, param_info::kHostWord60);
  // Only a written 1 ends a group; a written 2 reads as false, as does an unwritten word.
  p.endsGroup = OptInt(r, param_info::kEndsGroup).value_or(0) == 1;
  p.strayBytes = StrayBytes(r, kParamInfoFields);
  return p;
}

ModuleDescription DecodeModule(const RecordImage& r, const TextReader& text) {
  ModuleDescription m;
  m.image = r;
  using module_info::kName, module_info::kCaption;
  m.name = OptText(r, kName, text).value_or("");
  m.caption = OptText(r, kCaption, text).value_or("");
  // Compares the pointers, not the text: both words must be written and equal.
  m.captionIsName = r.Written(kName) && r.Written(kCaption) && r.Word(kName) == r.Word(kCaption);
  m.hostWord8 = OptInt(r, module_info::kHostWord8);
  m.color = OptInt(r, module_info::kColor).value_or(0);
  m.paramCount = OptInt(r, module_info::kParamCount).value_or(0);
  m.hostWord28 = OptInt(r, module_info::kHostWord28);
  m.strayBytes = StrayBytes(r, kModuleInfoFields);
  return m;
}

const char* KindName(int32_t kind) {
  switch (kind) {
    case kParamNumber: return "Number";
    case kParamBoundedNumber: return "BoundedNumber";
    case kParamButton: return "Button";
    case kParamList: return "List";
    case kParamArray: return "Array";
    default: return "unknown";
  }
}

std::string ParamDescription::FirstStrayByte() const {
  return strayBytes.empty() ? std::string() : NameStrayByte(strayBytes.front(), kParamInfoFields);
}

std::string ModuleDescription::FirstStrayByte() const {
  return strayBytes.empty() ? std::string() : NameStrayByte(strayBytes.front(), kModuleInfoFields);
}

int32_t ModuleDescription::Find(const std::string& key) const {
  for (const ParamDescription& p : params) {
    if (p.caption == key) return p.index;
  }
  // A caption match wins first; otherwise an all-digit key of at most five digits is read as an
  // index, so stoi cannot overflow. With four parameters "3" gives 3 and "7" gives -1.
  if (!key.empty() && key.find_first_not_of("0123456789") == std::string::npos && key.size() < 6) {
    const int32_t index = std::stoi(key);
    if (index < static_cast<int32_t>(params.size())) return index;
  }
  return -1;
}

std::vector<std::string> ParamDescription::ChoiceNames() const {
  // A parse failure collapses to an empty list, the same as a non-List kind.
  if (kind != kParamList || !choices) return {};
  return ParseChoices(*choices).value_or(std::vector<std::string>());
}

std::optional<std::vector<std::string>> ParseChoices(const std::string& text) {
  std::vector<std::string> names;
  size_t i = 0;
  while (i < text.size()) {
    // Each entry must start right at a quote, and end == i + 1 rejects an empty entry. For "A","B"
    // (quoted): A spans 0 to 2, the comma sits at 3, B ends at 6, i becomes 7 == size and both
    // names return; a trailing comma leaves i at the end and falls out of the loop.
    if (text[i] != '"') return std::nullopt;
    const size_t end = text.find('"', i + 1);
    if (end == std::string::npos || end == i + 1) return std::nullopt;
    names.push_back(text.substr(i + 1, end - i - 1));
    i = end + 1;
    if (i == text.size()) return names;
    if (text[i] != ',') return std::nullopt;
    ++i;
  }
  return std::nullopt;  // empty, or a comma with no entry after it
}

}  // namespace hostkit
