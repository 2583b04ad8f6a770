/*
 * Reads a module's declaration by letting it fill raw records and decoding them with the shared
 * host rules. It then reads one parameter record per index. Text pointers inside records are
 * 32-bit words, turned into pointers in this process and read with a length cap.
 */
#include "tools/usrhost/standin/discovery.hpp"

#include <cstring>

namespace usrhost {
namespace {

constexpr size_t kMaxText = 4096;

// The module runs in this process: its pointers are ours to read.
std::string TextAt(uint32_t address) { return ModuleText(reinterpret_cast<const void*>(static_cast<uintptr_t>(address))); }

}  // namespace

std::string ModuleText(const void* text) {
  if (text == nullptr) return {};
  const char* s = static_cast<const char*>(text);
  // strnlen stops at kMaxText, so text without a terminator within 4096 bytes is cut off there.
  return std::string(s, strnlen(s, kMaxText));
}

ParamDescription DescribeParam(const PluginLibrary& library, int32_t index) {
  RecordImage image;
  hostkit::CaptureRecord(image, [&](uint8_t* rec) { library.GetParamInfo(index, reinterpret_cast<ParamInfo*>(rec)); });
  return hostkit::DecodeParam(index, image, TextAt);
}

ModuleDescription Describe(const PluginLibrary& library) {
  RecordImage image;
  hostkit::CaptureRecord(image, [&](uint8_t* rec) { library.GetModuleInfo(reinterpret_cast<ModuleInfo*>(rec)); });
  ModuleDescription m = hostkit::DecodeModule(image, TextAt);
  // The module's own record gives the parameter count, and kMaxParams is passed as its bound. Each
  // index then gets its own GetParamInfo call, in order.
  for (int32_t i = 0; i < hostkit::ParamsToRead(image, kMaxParams); ++i) m.params.push_back(DescribeParam(library, i));
  return m;
}

}  // namespace usrhost
