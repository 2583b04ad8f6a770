#pragma once
// Calls a plain C function on a stack of the stand-in's own making: deliberately misaligned, as a
// host that keeps only 4-byte alignment would, and restored after the call whatever the callee did
// to the stack pointer. Freestanding: the release runner's guest calls through it too.
#include <cstdint>

namespace hostkit {

struct ThunkResult {
  uint32_t eax;  // what the function left in eax
  // Bytes the callee moved the stack pointer by: 0 for a cdecl function, 4 per argument for one
  // that pops its own (stdcall), negative for one that left words behind.
  int32_t stackMoved;
};

// Calls fn(args[0], ..., args[count - 1]) (cdecl, 4-byte arguments) so that at the call the stack
// pointer sits `offset` bytes below a 16-byte boundary (offset 4, 8 or 12; 0 keeps it aligned).
ThunkResult CallOnOwnStack(const void* fn, const uint32_t* args, int count, int offset);
// The same, for callers that need only eax.
uint32_t CallWithStackOffset(const void* fn, const uint32_t* args, int count, int offset);

}  // namespace hostkit
