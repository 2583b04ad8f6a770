// Tells what this machine does with an unmasked invalid operation. A CPU traps; a user-mode
// emulator may only raise the flag, or do neither, and then a test that expects a module's
// exception to reach the host has nothing to see.
//   fp_trap_probe   ends by the exception where it traps; else exits 78 (only flagged) or 77 (neither)
#include <xmmintrin.h>

#include <cstdio>

int main() {
  const unsigned int saved = _mm_getcsr();
  _mm_setcsr(saved & ~static_cast<unsigned int>(_MM_MASK_INVALID | _MM_EXCEPT_INVALID));
  volatile float nan = __builtin_nanf("");
  volatile int converted = _mm_cvttss_si32(_mm_set_ss(nan));
  (void)converted;
  const bool flagged = (_mm_getcsr() & _MM_EXCEPT_INVALID) != 0;
  _mm_setcsr(saved);
  if (flagged) {
    std::puts("an unmasked invalid operation raises its flag but does not trap on this machine (an emulator?)");
    return 78;
  }
  std::puts("an unmasked invalid operation neither traps nor raises its flag on this machine (an emulator?)");
  return 77;
}
