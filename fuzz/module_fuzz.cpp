// One module's entry points, linked in, driven by arbitrary parameter values and message
// sequences through a minimal host. Misuse of the host's services, a write past an array's end,
// or a non-finite output computed from finite inputs stops the run.
#include <cmath>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.hpp"
#include "host/abi.hpp"
#include "host/fp_registers.hpp"
#include "tools/hostkit/declaration.hpp"
#include "tools/hostkit/service_rules.hpp"

namespace {

constexpr int32_t kMaxParams = 32;

struct Param {
  hostkit::ParamDescription info;
  float value = 0.0f;
  std::vector<float> array;
  bool wrote = false;  // an output written since the last check
};

struct MiniHost {
  int32_t count = 0;
  Param params[kMaxParams];
};
MiniHost* g_host = nullptr;

// The handle's parameter and what it is to the shared service rules; an unknown handle has none.
Param* Resolve(EventHandle h, hostkit::SlotRole& role) {
  const int32_t slot = g_host == nullptr ? -1 : hostkit::SlotOfHandle(h, static_cast<uint32_t>(g_host->count));
  if (slot < 0) {
    role = hostkit::kUnknownSlot;
    return nullptr;
  }
  Param& p = g_host->params[slot];
  role = p.info.Role();
  return &p;
}
// Any misuse the rules find stops the run.
void Require(hostkit::Misuse m) {
  if (m != hostkit::kNoMisuse) __builtin_trap();
}

void SetArrayLength(EventHandle h, int32_t length) {
  hostkit::SlotRole role;
  Param* p = Resolve(h, role);
  Require(hostkit::SetArrayLengthRule(role, length));
  p->array.assign(static_cast<size_t>(length), 0.0f);
}
void SetValue(EventHandle h, float v) {
  hostkit::SlotRole role;
  Param* p = Resolve(h, role);
  Require(hostkit::SetValueRule(role));
  p->value = v;
  p->wrote = true;
}
float GetValue(EventHandle h) {
  hostkit::SlotRole role;
  Param* p = Resolve(h, role);
  Require(hostkit::GetValueRule(role));
  return p->value;
}
void SetArrayElement(EventHandle h, int32_t index, float v) {
  hostkit::SlotRole role;
  Param* p = Resolve(h, role);
  Require(hostkit::SetArrayElementRule(role, index, p == nullptr ? 0 : static_cast<int32_t>(p->array.size())));
  p->array[static_cast<size_t>(index)] = v;
  p->wrote = true;
}
void Unused() { __builtin_trap(); }

// The calling convention returns from these entry points with the x87 register stack empty; a
// value left on it would overflow the host's stack a few calls later.
void CheckX87StackEmpty() {
#if defined(__i386__) || defined(__x86_64__)
  vek::X87Environment env;
  asm volatile("fnstenv %0" : "=m"(env) : : "memory");
  asm volatile("fldenv %0" : : "m"(env) : "memory");  // fnstenv masked every exception
  if (env.tag != vek::kX87TagsAllEmpty) __builtin_trap();
#endif
}

HostServices MakeServices() {
  HostServices s;
  void** entries = reinterpret_cast<void**>(&s);
  for (int i = 0; i < kHostServicesEntries; ++i) entries[i] = reinterpret_cast<void*>(&Unused);
  s.SetArrayLength = &SetArrayLength;
  s.SetValue = &SetValue;
  s.GetValue = &GetValue;
  s.SetArrayElement = &SetArrayElement;
  return s;
}

bool InputsFinite(const MiniHost& host) {
  for (int32_t i = 0; i < host.count; ++i) {
    if (!host.params[i].info.IsOutput() && !std::isfinite(host.params[i].value)) return false;
  }
  return true;
}

void CheckOutputs(MiniHost& host, bool inputsFinite) {
  for (int32_t i = 0; i < host.count; ++i) {
    Param& p = host.params[i];
    if (!p.wrote) continue;
    p.wrote = false;
    if (!inputsFinite) continue;
    if (!std::isfinite(p.value)) __builtin_trap();
    for (float v : p.array) {
      if (!std::isfinite(v)) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const HostServices services = MakeServices();
  vekfuzz::Input in(data, size);
  MiniHost host;
  g_host = &host;
  // Discovery as every host of the project reads records; the module is linked in, so its texts
  // are ours to read.
  const hostkit::TextReader text = [](uint32_t at) {
    return at == 0 ? std::string() : std::string(reinterpret_cast<const char*>(static_cast<uintptr_t>(at)));
  };
  hostkit::RecordImage record;
  hostkit::CaptureRecord(record, [](uint8_t* r) { GetModuleInfo(nullptr, nullptr, reinterpret_cast<ModuleInfo*>(r)); });
  host.count = hostkit::DecodeModule(record, text).paramCount;
  if (host.count < 1 || host.count > kMaxParams) __builtin_trap();
  for (int32_t i = 0; i < host.count; ++i) {
    hostkit::CaptureRecord(record, [i](uint8_t* r) { GetParamInfo(nullptr, i, reinterpret_cast<ParamInfo*>(r)); });
    host.params[i].info = hostkit::DecodeParam(i, record, text);
    host.params[i].value = host.params[i].info.IsOutput() ? 0.0f : host.params[i].info.InitialValue();
  }
  void* instance = nullptr;
  Create(&instance);
  if (instance == nullptr) __builtin_trap();
  for (int32_t i = 0; i < host.count; ++i) SetEventAddress(instance, i, hostkit::HandleOfSlot(static_cast<uint32_t>(i)));
  InitModule(instance, &services, 1);
  CheckX87StackEmpty();

  for (int step = 0; step < 64 && !in.empty(); ++step) {
    const uint8_t op = in.Take<uint8_t>();
    const int32_t param = static_cast<int32_t>(in.Take<uint8_t>() % (host.count + 2)) - 1;  // -1 .. count
    const int32_t detail = in.Take<uint8_t>() < 224 ? 0 : in.Take<int32_t>();
    const bool real = param >= 0 && param < host.count && !host.params[param].info.IsOutput();
    switch (op % 6) {
      case 0:
      case 1:  // the host changes a value, then tells the module
        if (real) host.params[param].value = in.TakeFloat();
        [[fallthrough]];
      case 2: {
        const CallbackMessage message{0, param, detail};
        CallBack(instance, &message);
        break;
      }
      case 3:  // a value changed without a message
        if (real) host.params[param].value = in.TakeFloat();
        break;
      case 4:
        Process(instance);
        break;
      case 5:
        InitModule(instance, (op & 8) ? &services : nullptr, (op & 16) ? 7 : 0);
        break;
    }
    CheckX87StackEmpty();
    CheckOutputs(host, InputsFinite(host));
  }
  Destroy(instance);
  g_host = nullptr;
  return 0;
}
