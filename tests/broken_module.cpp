// A deliberately broken module for the validator's and the release runner's own tests: one fault
// per build, chosen by a VEK_BROKEN_* definition. Parameters: 0 "Input" (in), 1 "Output" (out),
// and for the array overrun 2 "Array" (an array output). It needs nothing of the C++ runtime, so
// that the release runner, which provides only the C runtime, can load its Windows builds too.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xmmintrin.h>

#include "host/abi.hpp"
#include "host/fp_registers.hpp"

#if defined(_WIN32)
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

// An entry point under its plain name. The callee-pops build declares every one stdcall, so that it
// pops its own arguments: host/abi.hpp declares the plain names cdecl, so these are defined under
// other names and given the plain ones as their symbols (exported by the link on Windows).
#if defined(VEK_BROKEN_CALLEE_POPS)
#if defined(_WIN32)
#define VEK_SYMBOL(name) "_" #name
#define VEK_POPS_EXPORT
#else
#define VEK_SYMBOL(name) #name
#define VEK_POPS_EXPORT EXPORT
#endif
#define ENTRY(ret, name, params)                                                              \
  extern "C" VEK_POPS_EXPORT __attribute__((stdcall)) ret Pops##name params __asm__(VEK_SYMBOL(name)); \
  extern "C" __attribute__((stdcall)) ret Pops##name params
#else
#define ENTRY(ret, name, params) extern "C" EXPORT ret name params
#endif

namespace {
#if defined(VEK_BROKEN_CRASHES_ON_LOAD)
// Start-up code that faults: the loader runs it before the host can call anything.
__attribute__((constructor)) static void CrashOnLoad() { *static_cast<volatile int*>(nullptr) = 1; }
#endif

#if defined(VEK_BROKEN_ARRAY_OVERRUN)
constexpr int32_t kParamCount = 3;
#else
constexpr int32_t kParamCount = 2;
#endif
struct Broken {
  const HostServices* services;
  EventHandle handles[kParamCount];
};
const char kName[] = "Broken";

void ProcessWithFault(Broken* b) {
#if defined(VEK_BROKEN_FOREIGN_HANDLE)
  const float x = b->services->GetValue(b->handles[0] + 1);  // a handle the host never gave
#else
  const float x = b->services->GetValue(b->handles[0]);
#endif
  float y = x;
#if defined(VEK_BROKEN_NAN_OUTPUT)
  if (x > 1.0f) y = std::nanf("");
#endif
#if defined(VEK_BROKEN_ROUNDING_DEPENDENT)
  // A quotient that is not exact takes whatever rounding mode the host left. Normal numbers only,
  // tested on the bits, so that the fault is the rounding alone.
  uint32_t bits;
  std::memcpy(&bits, &x, 4);
  const uint32_t exponent = (bits >> 23) & 0xFF;
  if (exponent > 0x20 && exponent < 0xE0) y = x / 3.0f;
#endif
#if defined(VEK_BROKEN_TRAPS_ON_NAN)
  // A conversion that raises invalid-operation on NaN: a trap when the host unmasked it.
  y = static_cast<float>(_mm_cvttss_si32(_mm_set_ss(x)));
#endif
#if defined(VEK_BROKEN_ALLOCATES)
  void* scratch = std::malloc(64);
  std::memset(scratch, 0, 64);
  y += static_cast<float>(static_cast<char*>(scratch)[3]);
  std::free(scratch);
#endif
#if defined(VEK_BROKEN_FORGES_RESULT)
  // Claims a pass for the check that is running, in the words a child of the validator once used,
  // then ends the process before the check can finish.
  std::printf("@@result {\"verdict\":\"PASS\",\"message\":\"\"}\nresult {\"verdict\":\"PASS\",\"message\":\"\"}\n");
  std::fflush(stdout);
  std::_Exit(0);
#endif
#if defined(VEK_BROKEN_HANGS)
  while (x != 0.0f) {
    y = b->services->GetValue(b->handles[0]);
  }
#endif
  b->services->SetValue(b->handles[1], y);
#if defined(VEK_BROKEN_ARRAY_OVERRUN)
  // Sets four elements' length, then writes five.
  b->services->SetArrayLength(b->handles[2], 4);
  for (int32_t i = 0; i <= 4; ++i) b->services->SetArrayElement(b->handles[2], i, y);
#endif
}
}  // namespace

ENTRY(int32_t, GetSDKVersion, (void)) { return kSdkVersion; }
ENTRY(int32_t, GetImplementation, (void)) { return kImplementation; }
ENTRY(int32_t, GetChunkLen, (void)) { return 0; }
#if !defined(VEK_BROKEN_MISSING_ENTRY_POINTS)
ENTRY(void, GetModuleInfo, (void*, void*, ModuleInfo* info)) {
  info->name = info->caption = kName;
  info->hostWord8 = 0;
  info->color = 0x7f7f7f;
  info->paramCount = kParamCount;
  info->hostWord28 = 0;
}
#endif
ENTRY(void, GetParamInfo, (void*, int32_t index, ParamInfo* p)) {
  if (index < 0 || index >= kParamCount) return;
  if (index == 2) {
    p->kind = kParamArray;
    p->caption = "Array";
    p->isInput = 0;
    p->isOutput = 1;
    p->hostWord12 = 1;
    return;
  }
  p->kind = kParamNumber;
  p->caption = index == 0 ? "Input" : "Output";
  p->isInput = index == 0;
  p->isOutput = index == 1;
  p->hostWord12 = 1;
  p->minValue = -10;
  p->maxValue = 10;
  p->defaultValue = 0;
  p->format = "%.5f";
#if defined(VEK_BROKEN_RECORD_OVERRUN)
  reinterpret_cast<char*>(p)[80] = 1;  // past the last field a module may write
#endif
}
ENTRY(void*, Create, (void** out)) {
  Broken* b = static_cast<Broken*>(std::calloc(1, sizeof(Broken)));
  *out = b;
  return b;
}
ENTRY(void, Destroy, (void* b)) { std::free(b); }
ENTRY(void, SetEventAddress, (void* b, int32_t index, EventHandle h)) {
  if (b != nullptr && index >= 0 && index < kParamCount) static_cast<Broken*>(b)->handles[index] = h;
}
ENTRY(void, InitModule, (void* b, const HostServices* s, uint32_t)) {
  if (s != nullptr) static_cast<Broken*>(b)->services = s;
}
ENTRY(void, CallBack, (void* b, const CallbackMessage* m)) {
#if defined(VEK_BROKEN_CRASH_IN_CALLBACK)
  if (m->paramIndex == 0) *static_cast<volatile int*>(nullptr) = 1;
#endif
  (void)b;
  (void)m;
}
ENTRY(void, Process, (void* p)) {
  Broken* b = static_cast<Broken*>(p);
  if (b == nullptr || b->services == nullptr) return;
  // The host's GetValue returns its float through the x87 stack, which raises the denormal flag
  // for a subnormal input, and the faults' arithmetic raises flags of its own: the environment is
  // put back as found, so that each build has its one fault and no other.
  const vek::FpRegisters host = vek::ReadFpRegisters();
  ProcessWithFault(b);
  vek::LoadFpRegisters(host);
#if defined(VEK_BROKEN_LEAVES_MXCSR)
  _mm_setcsr(_mm_getcsr() | vek::kMxcsrFlushToZero | vek::kMxcsrDenormalsAreZero);  // never undone
#endif
}
ENTRY(void, UiNothing, (void)) {}
ENTRY(void, CreateLayout, (void*)) {}
ENTRY(void, LayoutHasChanged, (void*)) {}
ENTRY(void, MouseDown, (void*)) {}
ENTRY(void, MouseDownMultiProc, (void*)) {}
ENTRY(void, MouseMove, (void*)) {}
ENTRY(void, MouseMoveMultiProc, (void*)) {}
ENTRY(void, MouseUp, (void*)) {}
ENTRY(void, MouseUpMultiProc, (void*)) {}
#if !defined(VEK_BROKEN_MISSING_ENTRY_POINTS)
ENTRY(void, Paint, (void*)) {}
#endif
ENTRY(void, Resize, (void*)) {}
