// The host's services as the module calls them (cdecl, through the service table): values and
// arrays kept in slots, under the rules every host shares; every misuse counted, the first ones
// kept whole.
#include "host/abi.hpp"
#include "tools/release_runner/guest/runtime.hpp"

namespace runner {
namespace {

// Notes the misuse the shared rules found, if any; true when the call goes ahead.
bool Allowed(hostkit::Misuse kind, hostkit::Service service, EventHandle h, int32_t number = 0, int32_t length = 0) {
  if (kind == hostkit::kNoMisuse) return true;
  Shared& g = Guest();
  if (g.misuseCount < kMisuseKept) g.misuse[g.misuseCount] = {kind, service, h, number, length};
  ++g.misuseCount;
  return false;
}

Slot* Resolve(EventHandle h) {
  const int32_t i = hostkit::SlotOfHandle(h, kSlotCount);
  if (i < 0 || Guest().slots[i].kind == hostkit::kUnknownSlot) return nullptr;
  return &Guest().slots[i];
}
hostkit::SlotRole Role(const Slot* s) { return s == nullptr ? hostkit::kUnknownSlot : static_cast<hostkit::SlotRole>(s->kind); }

float GetValue(EventHandle h) {
  Slot* s = Resolve(h);
  Allowed(hostkit::GetValueRule(Role(s)), hostkit::kGetValue, h);
  return s == nullptr ? 0.0f : s->value;
}

void SetValue(EventHandle h, float v) {
  Slot* s = Resolve(h);
  if (Allowed(hostkit::SetValueRule(Role(s)), hostkit::kSetValue, h)) s->value = v;
}

void SetArrayLength(EventHandle h, int32_t length) {
  Slot* s = Resolve(h);
  if (!Allowed(hostkit::SetArrayLengthRule(Role(s), length), hostkit::kSetArrayLength, h, length)) return;
  float* a = reinterpret_cast<float*>(s->array);
  for (int32_t i = s->length; i < length; ++i) a[i] = 0.0f;
  s->length = length;
}

void SetArrayElement(EventHandle h, int32_t index, float v) {
  Slot* s = Resolve(h);
  const int32_t length = s == nullptr ? 0 : s->length;
  if (!Allowed(hostkit::SetArrayElementRule(Role(s), index, length), hostkit::kSetArrayElement, h, index, length)) return;
  reinterpret_cast<float*>(s->array)[index] = v;
}

// Every entry of the table but the four services, one function per entry so that the report
// names its byte offset.
template <int Entry>
void UnusedService() {
  Allowed(hostkit::kServiceNotForModules, hostkit::kUnusedEntry, 0, Entry * 4);
}
template <int Entry>
void FillUnused(void** entries) {
  entries[Entry] = reinterpret_cast<void*>(&UnusedService<Entry>);
  if constexpr (Entry > 0) FillUnused<Entry - 1>(entries);
}

HostServices MakeServices() {
  HostServices t;
  FillUnused<kHostServicesEntries - 1>(reinterpret_cast<void**>(&t));
  t.SetArrayLength = &SetArrayLength;
  t.SetValue = &SetValue;
  t.GetValue = &GetValue;
  t.SetArrayElement = &SetArrayElement;
  return t;
}

HostServices g_services;

}  // namespace

const HostServices& Services() { return g_services; }

// The guest image has no start-up code of its own: the table is filled before every command.
void InitServices() {
  g_services = MakeServices();
  Guest().services = reinterpret_cast<uint32_t>(&g_services);
}

}  // namespace runner
