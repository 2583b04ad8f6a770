/*
 * Plays the host for one module instance. Call runs each entry point through a thunk on the
 * instance's own stack, with an optional floating-point environment loaded before the call and
 * compared after it. Handles given to the module resolve through a process-wide registry to an
 * instance and parameter. There the service functions check each call against the shared rules and
 * record misuse in words. Start runs Create, GiveHandles and Init in that order; Destroy may be
 * called more than once.
 */
#include "tools/usrhost/standin/instance.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "tools/hostkit/misuse_text.hpp"
#include "tools/hostkit/service_rules.hpp"
#include "tools/usrhost/standin/process_guard.hpp"
#include "tools/hostkit/stack_thunk.hpp"
#include "tools/usrhost/standin/float_bits.hpp"

namespace usrhost {
namespace {

// One registry slot. The shown code only appends slots, and a destroyed instance's slots keep
// their place with instance set to null.
struct Binding {
  Instance* instance;
  int32_t param;
};

// Handles are process-wide, so that a handle of one instance given to another is caught; the
// rules that make and resolve them are every host's.
std::vector<Binding> g_registry;

// Null for a handle that maps to no slot, or to a slot of a destroyed instance.
inline Binding* Lookup(EventHandle h) {
  const int32_t slot = hostkit::SlotOfHandle(h, static_cast<uint32_t>(g_registry.size()));
  if (slot < 0 || g_registry[static_cast<size_t>(slot)].instance == nullptr) return nullptr;
  return &g_registry[static_cast<size_t>(slot)];
}
// Misuse raised while no instance's entry point runs; TakeUnattributedMisuse drains it.
std::vector<std::string> g_unattributed;
// The instance whose entry point runs, charged with misuse that names no instance of its own.
Instance* g_calling = nullptr;

}  // namespace

// The service functions, with access to the instance they resolve to. What is misuse is decided by
// the shared rules; the stand-in keeps every misuse, in words.
struct ServiceDispatch {
  // Charged to the instance in an entry point when there is one; otherwise kept process-wide.
  static void Unattributed(std::string what) {
    if (g_calling != nullptr) return g_calling->Misuse(std::move(what));
    g_unattributed.push_back(std::move(what));
  }
  static hostkit::SlotRole Role(const Binding* b) {
    // An unresolved handle gets kUnknownSlot, so the rules still judge it.
    return b == nullptr ? hostkit::kUnknownSlot : b->instance->module_.params[b->param].Role();
  }
  // Notes the misuse the rules found, if any; true when the call goes ahead.
  static bool Allowed(hostkit::Misuse kind, hostkit::Service service, EventHandle h, const Binding* b,
                      int32_t number = 0, int32_t length = 0) {
    if (kind == hostkit::kNoMisuse) return true;
    const hostkit::MisuseEvent event{kind, service, h, number, length};
    if (b == nullptr) {
      // A handle names no instance, so the entry point that used it is what points to the fault.
      Unattributed(hostkit::MisuseText(event, "", CallInProgress()));
    } else {
      b->instance->Misuse(hostkit::MisuseText(event, "\"" + b->instance->module_.params[b->param].caption + "\""));
    }
    return false;
  }
  // Records the parameter index the handle resolved to, not the handle itself.
  static void Trace(const Binding* b, ServiceCall::Op op, int32_t index, float value) {
    if (b != nullptr && b->instance->tracing_) b->instance->trace_.push_back({op, b->param, index, value});
  }

  static float GetValue(EventHandle h) {
    const Binding* b = Lookup(h);
    Allowed(hostkit::GetValueRule(Role(b)), hostkit::kGetValue, h, b);
    // An unresolved handle reads as 0.
    if (b == nullptr) return 0.0f;
    // An output read is misuse, but the host still answers with what it holds.
    const float v = b->instance->params_[b->param].value;
    Trace(b, ServiceCall::kGetValue, 0, v);
    return v;
  }
  static void SetValue(EventHandle h, float v) {
    const Binding* b = Lookup(h);
    // Traced before the rule check, so rejected calls appear in the trace too.
    Trace(b, ServiceCall::kSetValue, 0, v);
    if (Allowed(hostkit::SetValueRule(Role(b)), hostkit::kSetValue, h, b)) b->instance->params_[b->param].value = v;
  }
  static void SetArrayLength(EventHandle h, int32_t length) {
    const Binding* b = Lookup(h);
    Trace(b, ServiceCall::kSetArrayLength, length, 0.0f);
    if (!Allowed(hostkit::SetArrayLengthRule(Role(b), length), hostkit::kSetArrayLength, h, b, length)) return;
    // Existing elements are kept; new ones start at 0.
    b->instance->params_[b->param].array.resize(static_cast<size_t>(length), 0.0f);
  }
  static void SetArrayElement(EventHandle h, int32_t index, float v) {
    const Binding* b = Lookup(h);
    Trace(b, ServiceCall::kSetArrayElement, index, v);
    // The rules compare the index with the current array length, so the write below runs only in
    // range.
    const int32_t length = b == nullptr ? 0 : static_cast<int32_t>(b->instance->params_[b->param].array.size());
    if (!Allowed(hostkit::SetArrayElementRule(Role(b), index, length), hostkit::kSetArrayElement, h, b, index, length)) {
      return;
    }
    b->instance->params_[b->param].array[static_cast<size_t>(index)] = v;
  }
};

namespace {

// Offset is the entry's index times four, reported as the misuse's number.
template <int Offset>
void UnusedService() {
  const hostkit::MisuseEvent event{hostkit::kServiceNotForModules, hostkit::kUnusedEntry, 0, Offset, 0};
  ServiceDispatch::Unattributed(hostkit::MisuseText(event, ""));
}

// Treats the table as an array of pointer slots. Every slot first gets its own UnusedService, so
// entry 3 reports 12. The four served entries are then overwritten.
template <int... I>
HostServices MakeTable(std::integer_sequence<int, I...>) {
  HostServices t{};
  void** entries = reinterpret_cast<void**>(&t);
  ((entries[I] = reinterpret_cast<void*>(&UnusedService<I * 4>)), ...);
  t.SetArrayLength = &ServiceDispatch::SetArrayLength;
  t.SetValue = &ServiceDispatch::SetValue;
  t.GetValue = &ServiceDispatch::GetValue;
  t.SetArrayElement = &ServiceDispatch::SetArrayElement;
  return t;
}

}  // namespace

const HostServices* HostServiceTable() {
  static const HostServices table = MakeTable(std::make_integer_sequence<int, kHostServicesEntries>());
  return &table;
}

std::vector<std::string> TakeUnattributedMisuse() { return std::exchange(g_unattributed, {}); }

// Example: ["a","a","b"] counts to "a (2 times)" and "b", giving "misuse: a (2 times) (and 1
// more)". A failed start gives its fixed line whatever was collected.
std::string MisuseText(const std::vector<std::string>& misuse, bool started) {
  if (!started) return "misuse: Create returned null";
  const std::vector<std::string> lines = CountedMisuse(misuse);
  if (lines.empty()) return "";
  return "misuse: " + lines.front() + (lines.size() > 1 ? " (and " + std::to_string(lines.size() - 1) + " more)" : "");
}

// Distinct texts in order of first appearance, each with its count when above one.
std::vector<std::string> CountedMisuse(const std::vector<std::string>& misuse) {
  std::vector<std::pair<std::string, size_t>> seen;
  for (const std::string& m : misuse) {
    auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == m; });
    if (it == seen.end()) {
      seen.emplace_back(m, 1);
    } else {
      ++it->second;
    }
  }
  std::vector<std::string> lines;
  for (const auto& [m, n] : seen) lines.push_back(n == 1 ? m : m + " (" + std::to_string(n) + " times)");
  return lines;
}

Instance::Instance(const PluginLibrary& library, const ModuleDescription& module)
    : library_(library), module_(module), handles_(module.params.size()), params_(module.params.size()) {
  for (size_t i = 0; i < params_.size(); ++i) {
    params_[i].value = module.params[i].InitialValue();
    // The handle is made from the slot index before the push, so it resolves to the binding pushed
    // next.
    handles_[i] = hostkit::HandleOfSlot(static_cast<uint32_t>(g_registry.size()));
    g_registry.push_back({this, static_cast<int32_t>(i)});
  }
}

Instance::~Instance() {
  Destroy();
  // Runs after Destroy, so a misuse in kDestroy still resolves to this instance.
  for (EventHandle h : handles_) Lookup(h)->instance = nullptr;  // stale handles stay unknown
}

// Returns 0 without a call when the library lacks the entry point.
uint32_t Instance::Call(EntryPoint e, std::initializer_list<uint32_t> args) {
  const void* fn = library_.address(e);
  if (fn == nullptr) return 0;
  // Who is calling, for misuse that names no instance and for a trap's report.
  struct InCall {
    Instance* before = g_calling;
    const char* entryBefore = CallInProgress();
    InCall(Instance* in, EntryPoint e) {
      g_calling = in;
      SetCallInProgress(kEntryPointNames[e]);
    }
    ~InCall() {
      g_calling = before;
      SetCallInProgress(entryBefore);
    }
  } inCall(this, e);
  const auto call = [&] {
    const hostkit::ThunkResult r = hostkit::CallOnOwnStack(fn, args.begin(), static_cast<int>(args.size()), stackOffset_);
    // The thunk reports a net stack change; it is both noted in the library and charged as misuse.
    if (r.stackMoved != 0) {
      library_.NoteStackMove(e, r.stackMoved);
      Misuse(StackMoveText(kEntryPointNames[e], r.stackMoved));
    }
    return r.eax;
  };
  if (!fpEnv_) return call();
  const FpEnvironment own = vek::ReadFpRegisters();
  vek::LoadFpRegisters(*fpEnv_);
  // As the CPU holds it: reserved bits of the x87 control word read back as set.
  const FpEnvironment loaded = vek::ReadFpRegisters();
  const uint32_t result = call();
  const FpEnvironment after = vek::ReadFpRegisters();
  vek::LoadFpRegisters(own);
  if (after != loaded) {
    Misuse(std::string(kEntryPointNames[e]) + " " + DescribeFpChange(loaded, after));
  }
  return result;
}

// Entry points take 32-bit words; a pointer is passed as its low 32 bits.
static uint32_t Word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

bool Instance::Create() {
  void* stored = nullptr;
  // The module gets the address of a local to store its pointer in. A stored value that differs
  // from the returned one is misuse, and only a non-null return counts as success.
  const uint32_t returned = Call(kCreate, {Word(&stored)});
  pointer_ = reinterpret_cast<void*>(static_cast<uintptr_t>(returned));
  if (stored != pointer_) Misuse("Create returned " + HexWord(returned) + " but stored " + HexWord(Word(stored)));
  return pointer_ != nullptr;
}

void Instance::GiveHandles() {
  // One kSetEventAddress per parameter, with its index and handle.
  for (size_t i = 0; i < handles_.size(); ++i) Call(kSetEventAddress, {Word(pointer_), static_cast<uint32_t>(i), handles_[i]});
}

void Instance::Init(const HostServices* services, uint32_t hostValue) {
  Call(kInitModule, {Word(pointer_), Word(services), hostValue});
}

// Handles are given before InitModule, and nothing after a failed Create.
bool Instance::Start() {
  if (!Create()) return false;
  GiveHandles();
  Init(HostServiceTable(), 1);
  return true;
}

void Instance::Destroy() {
  if (pointer_ == nullptr) return;
  Call(kDestroy, {Word(pointer_)});
  // Cleared so a later Destroy, or the destructor, does not call kDestroy twice.
  pointer_ = nullptr;
}

void Instance::Set(int32_t param, float value, int32_t detail) {
  Store(param, value);
  Notify(param, detail);
}

void Instance::Notify(int32_t param, int32_t detail) {
  // The callback message points at a local, valid only for this call.
  CallbackMessage message{0, param, detail};
  Call(kCallBack, {Word(pointer_), Word(&message)});
}

void Instance::Process() { Call(kProcess, {Word(pointer_)}); }

void Instance::CallDoNothing(EntryPoint e) { Call(e, {Word(pointer_), 0, 0, 0}); }

}  // namespace usrhost
