#pragma once
// A module library loaded by path, with its entry points resolved by their plain names.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/abi.hpp"
#include "host/entry_point_list.hpp"

namespace usrhost {

#define USRHOST_ENTRY_ENUM(name) k##name,
enum EntryPoint : int { USR_ENTRY_POINT_LIST(USRHOST_ENTRY_ENUM, USRHOST_ENTRY_ENUM) kEntryPointCount };
#undef USRHOST_ENTRY_ENUM
extern const char* const kEntryPointNames[kEntryPointCount];

// The entry points that must do nothing (and in a well-made library share one address).
bool IsDoNothingEntryPoint(EntryPoint e);

// The entry points' types, from their prototypes in host/abi.hpp.
using CreateFn = decltype(&Create);
using DestroyFn = decltype(&Destroy);
using SetEventAddressFn = decltype(&SetEventAddress);
using InitModuleFn = decltype(&InitModule);
using CallBackFn = decltype(&CallBack);
using ProcessFn = decltype(&Process);

// What a misuse report says of an entry point that moved the stack pointer by `moved` bytes.
std::string StackMoveText(const char* entryPoint, int32_t moved);

class PluginLibrary {
 public:
  PluginLibrary() = default;
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;
  ~PluginLibrary() { Unload(); }

  // Loads with immediate binding. On failure returns false and says why in error().
  bool Load(const std::string& path);
  void Unload();
  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

  // Address of an entry point, nullptr when the library does not export it.
  void* address(EntryPoint e) const { return addresses_[e]; }
  bool complete() const;  // every entry point resolved

  // Calls an entry point (resolved) on the stand-in's own stack; an entry point that moved the
  // stack pointer is noted.
  uint32_t Call(EntryPoint e, std::initializer_list<uint32_t> args) const;
  // Notes an entry point that returned with the stack pointer `moved` bytes from where it was
  // (also from an instance's calls), once per entry point.
  void NoteStackMove(EntryPoint e, int32_t moved) const;
  // What was noted, one line each, in the order found.
  const std::vector<std::string>& stackFaults() const { return stackFaults_; }

  int32_t GetSDKVersion() const { return static_cast<int32_t>(Call(kGetSDKVersion, {})); }
  int32_t GetImplementation() const { return static_cast<int32_t>(Call(kGetImplementation, {})); }
  int32_t GetChunkLen() const { return static_cast<int32_t>(Call(kGetChunkLen, {})); }
  void GetModuleInfo(ModuleInfo* info) const { Call(kGetModuleInfo, {0, 0, Word(info)}); }
  void GetParamInfo(int32_t index, ParamInfo* info) const {
    Call(kGetParamInfo, {0, static_cast<uint32_t>(index), Word(info)});
  }

 private:
  void* handle_ = nullptr;
  std::string path_;
  std::string error_;
  std::array<void*, kEntryPointCount> addresses_{};
  mutable std::vector<std::string> stackFaults_;
  mutable std::array<bool, kEntryPointCount> stackFaulted_{};
  static uint32_t Word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
};

}  // namespace usrhost
