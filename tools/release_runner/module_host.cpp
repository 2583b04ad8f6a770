/*
 * Drives a module DLL through the guest. Module::Load attaches the library, resolves each name in
 * kEntryPointNames and runs a describe command to decode the module's declaration. An Instance
 * writes its parameters into the shared slot table and issues every entry call through the one
 * shared call record. Each call then turns floating-point environment changes and recorded misuse
 * into problem strings. Start must come before Notify, Process or Snapshot use pointer_, and the
 * destructor runs Destroy before marking the slots unknown.
 */
#include "tools/release_runner/module_host.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/hostkit/misuse_text.hpp"
#include "tools/release_runner/guest/guest_abi.hpp"
#include "tools/usrhost/standin/float_bits.hpp"
#include "tools/usrhost/standin/host_fp_env.hpp"

namespace runner {

#define RUNNER_ENTRY_NAME(name) #name,
// Expands the same list as the EntryPoint enum, in the same order, so kEntryPointNames[e] is the
// export name of entry e.
const char* const kEntryPointNames[kEntryPointCount] = {USR_ENTRY_POINT_LIST(RUNNER_ENTRY_NAME, RUNNER_ENTRY_NAME)};
#undef RUNNER_ENTRY_NAME

bool Module::Load(const GuestImage& guest, const std::string& path, std::string& error) {
  guest_ = &guest;
  // Exports are looked up only after Attach, so only a library that accepted process attach gets
  // resolved.
  if (!image_.Load(guest, path, error) || !image_.Attach(error)) return false;
  for (int e = 0; e < kEntryPointCount; ++e) {
    entries_[e] = image_.Export(kEntryPointNames[e]);
    // The first absent name, in list order, fails the whole load.
    if (entries_[e] == 0) {
      error = path + ": exports no " + kEntryPointNames[e];
      return false;
    }
  }
  Shared& shared = guest.shared();
  shared.describe.getModuleInfo = entries_[kGetModuleInfo];
  shared.describe.getParamInfo = entries_[kGetParamInfo];
  // The describe command hands the two declaration entries to the guest; shared.describe is read
  // only after Run returns.
  shared.command = kCommandDescribe;
  guest.Run({name().c_str(), image_.base(), "GetModuleInfo/GetParamInfo", nullptr});
  const DescribeRecord& d = shared.describe;
  // Only the module's own image is certainly mapped: a text pointer elsewhere reads as no text.
  const hostkit::TextReader text = [this](uint32_t at) {
    // The scan stops at the bytes left in the image, and never goes past 4096: a pointer 10 bytes
    // before the image end yields at most 10 characters, even with no terminator.
    const uint32_t readable = image_.ReadableBytesAt(at);
    const char* s = GuestImage::At<const char>(at);
    return readable == 0 ? std::string() : std::string(s, strnlen(s, std::min<uint32_t>(readable, 4096)));
  };
  description_ = hostkit::DecodeModule(d.module, text);
  // The declared count is checked before any parameter is decoded, since each one later takes a
  // slot.
  if (description_.paramCount > static_cast<int32_t>(kMaxParams)) {
    error = path + ": declares " + std::to_string(description_.paramCount) + " parameters, more than the runner keeps (" +
            std::to_string(kMaxParams) + ")";
    return false;
  }
  // Only the parameters the guest captured are decoded, so params() can be shorter than
  // paramCount.
  for (int32_t i = 0; i < d.paramsCaptured; ++i) description_.params.push_back(hostkit::DecodeParam(i, d.params[i], text));
  return true;
}

Instance::Instance(const Module& module, uint32_t firstSlot, uint32_t firstArray)
    : module_(module), firstSlot_(firstSlot) {
  Shared& s = module.guest().shared();
  uint32_t array = firstArray;
  for (size_t i = 0; i < module.params().size(); ++i) {
    const hostkit::ParamDescription& p = module.params()[i];
    Slot& slot = s.slots[firstSlot + i];
    // Parameter i owns slot firstSlot + i; its value and role come from the declaration, and the
    // last two fields start at zero.
    slot = {p.InitialValue(), p.Role(), 0, 0};
    // Only array parameters advance the buffer counter. With firstArray 0, the second array
    // parameter gets header().arrays + kArrayStride, whatever its parameter index.
    if (p.IsArray()) slot.array = module.guest().header().arrays + (array++) * kArrayStride;
  }
}

Instance::~Instance() {
  Destroy();
  Shared& s = module_.guest().shared();
  // Runs after Destroy, so the module's Destroy call still sees the slots with their roles.
  for (size_t i = 0; i < module_.params().size(); ++i) s.slots[firstSlot_ + i].kind = hostkit::kUnknownSlot;
}

std::string Instance::NameOf(uint32_t handle) const {
  // A negative slot, or one outside this instance's range, yields an empty name.
  const int32_t slot = hostkit::SlotOfHandle(handle, kSlotCount);
  const int32_t param = slot - static_cast<int32_t>(firstSlot_);
  if (slot < 0 || param < 0 || param >= static_cast<int32_t>(module_.params().size())) return "";
  return "\"" + module_.params()[static_cast<size_t>(param)].caption + "\"";
}

uint32_t Instance::Call(EntryPoint e, std::initializer_list<uint32_t> args) {
  const GuestImage& guest = module_.guest();
  Shared& s = guest.shared();
  CallRecord& c = s.call;
  c.function = module_.entry(e);
  c.argCount = static_cast<uint32_t>(args.size());
  std::copy(args.begin(), args.end(), c.args);
  c.stackOffset = stackOffset_;
  c.hostEnvSet = env_.has_value();
  if (env_) c.hostEnv = *env_;
  // The count from before the call is kept, so only what this call added is reported.
  const uint32_t misuse = s.misuseCount;
  s.command = kCommandCall;
  guest.Run({module_.name().c_str(), module_.image().base(), kEntryPointNames[e], session_});
  const std::string where = std::string(kEntryPointNames[e]) + (session_ != nullptr ? ", " + *session_ : "");
  if (env_ && c.loaded != c.after) {
    problems_.push_back(where + ": " + usrhost::DescribeFpChange(c.loaded, c.after));
  }
  if (s.misuseCount != misuse) {
    // Reports stop at kMisuseKept records. With a limit of 8, a count going from 0 to 11 reports
    // records 0 to 7, then "3 more times".
    const uint32_t kept = std::min(s.misuseCount, kMisuseKept);
    for (uint32_t i = misuse; i < kept; ++i) {
      problems_.push_back(where + ": misused the host: " + hostkit::MisuseText(s.misuse[i], NameOf(s.misuse[i].handle), kEntryPointNames[e]));
    }
    if (s.misuseCount > kMisuseKept) {
      problems_.push_back(where + ": misused the host " + std::to_string(s.misuseCount - kMisuseKept) + " more times");
    }
    // Resetting makes the next call's records start at index 0.
    s.misuseCount = 0;
  }
  return c.result;
}

bool Instance::Start() {
  Shared& s = module_.guest().shared();
  // Create gets the address of this scratch word. It is zeroed first, so a Create that stores
  // nothing fails the comparison below.
  uint32_t* stored = reinterpret_cast<uint32_t*>(s.scratch);
  *stored = 0;
  pointer_ = Call(kCreate, {GuestImage::AddressOf(stored)});
  // A zero return, or one that differs from what was stored, fails Start and leaves pointer_ zero,
  // so Destroy does nothing.
  if (pointer_ == 0 || *stored != pointer_) {
    problems_.push_back("Create returned " + usrhost::HexWord(pointer_) + " and stored " + usrhost::HexWord(*stored));
    pointer_ = 0;
    return false;
  }
  // Each parameter index goes with its own slot's handle, in index order, before InitModule.
  for (size_t i = 0; i < module_.params().size(); ++i) Call(kSetEventAddress, {pointer_, static_cast<uint32_t>(i), handle(static_cast<int32_t>(i))});
  Call(kInitModule, {pointer_, s.services, 1});
  return true;
}

void Instance::Store(int32_t param, float value) { module_.guest().shared().slots[firstSlot_ + param].value = value; }

uint32_t Instance::message(int32_t param) {
  // The message sits 16 bytes into scratch, clear of the Create word. Each call rewrites the same
  // three words, so an address is valid only until the next message call.
  auto* m = reinterpret_cast<int32_t*>(module_.guest().shared().scratch + 16);
  m[0] = 0;
  m[1] = param;
  m[2] = 0;
  return GuestImage::AddressOf(m);
}

void Instance::Notify(int32_t param) { Call(kCallBack, {pointer_, message(param)}); }
void Instance::Process() { Call(kProcess, {pointer_}); }

void Instance::Destroy() {
  // Returns early when Start failed or Destroy already ran, so the destructor's call after an
  // explicit Destroy calls nothing.
  if (pointer_ == 0) return;
  Call(kDestroy, {pointer_});
  pointer_ = 0;
}

Dump Instance::Snapshot() const {
  Dump d;
  const Shared& s = module_.guest().shared();
  for (size_t i = 0; i < module_.params().size(); ++i) {
    const hostkit::ParamDescription& p = module_.params()[i];
    if (!p.IsOutput()) continue;
    const Slot& slot = s.slots[firstSlot_ + i];
    // The dump is keyed by caption, so outputs sharing a caption append to one list.
    std::vector<uint32_t>& bits = d[p.caption];
    if (!p.IsArray()) {
      bits.push_back(usrhost::FloatBits(slot.value));
      continue;
    }
    const float* a = GuestImage::At<const float>(slot.array);
    // An array gives as many bit patterns as its slot's current length, read from its guest
    // buffer.
    for (int32_t k = 0; k < slot.length; ++k) bits.push_back(usrhost::FloatBits(a[k]));
  }
  return d;
}

}  // namespace runner
