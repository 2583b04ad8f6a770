#pragma once
// What a host does when a module calls its services, written once for every program that plays
// the host: usrhost's stand-in, the release runner's 32-bit guest and the fuzzers' host. How
// handles are made and resolved, how long an array may be, and which call is which misuse.
// Freestanding (fixed-width types, no allocation, no C library), so that the guest compiles it.
#include <cstdint>

namespace hostkit {

// Handles are spaced, so that an off-by-one handle is unknown rather than a neighbour, and found
// by arithmetic, so that a service costs what a real host's does. Slot n has handle
// kFirstHandle + n * kHandleSpacing.
constexpr uint32_t kFirstHandle = 0x48000010;
constexpr uint32_t kHandleSpacing = 0x10;

constexpr uint32_t HandleOfSlot(uint32_t slot) { return kFirstHandle + slot * kHandleSpacing; }
// The slot a handle names among `slots`, or -1 for a handle no slot has.
constexpr int32_t SlotOfHandle(uint32_t handle, uint32_t slots) {
  if (handle < kFirstHandle || (handle - kFirstHandle) % kHandleSpacing != 0) return -1;
  const uint32_t slot = (handle - kFirstHandle) / kHandleSpacing;
  return slot < slots ? static_cast<int32_t>(slot) : -1;
}

// The longest array a host keeps; a longer SetArrayLength is misuse. Far above what a module
// declares (the array module's largest "Array Size" is 2048).
constexpr int32_t kMaxArrayLength = 1 << 16;

// The services a module may call, and the entries of the table it must not.
enum Service : uint32_t { kGetValue, kSetValue, kSetArrayLength, kSetArrayElement, kUnusedEntry, kServiceCount };

// What a handle names, as far as the rules care.
enum SlotRole : uint32_t { kUnknownSlot, kInputSlot, kOutputSlot, kArraySlot };

enum Misuse : uint32_t {
  kNoMisuse,
  kUnknownHandle,         // a handle the host never gave (or of an instance that is gone)
  kGetValueOfOutput,      // GetValue of an output (scalar or array)
  kSetValueOfInput,       // SetValue of a parameter that is no output
  kSetValueOfArray,       // SetValue of an array output
  kArrayServiceOnScalar,  // SetArrayLength or SetArrayElement on what is no array
  kNegativeArrayLength,
  kArrayLengthBeyondLimit,  // longer than kMaxArrayLength
  kArrayIndexOutOfRange,    // SetArrayElement outside 0 .. length - 1
  kServiceNotForModules,    // a table entry no module may use
  kMisuseCount,
};

// One misuse as a host notes it: which service, the handle, and the number the call carried
// (the length or index; the table entry's byte offset for kServiceNotForModules), with the
// array's length where an index was out of range.
struct MisuseEvent {
  Misuse kind;
  Service service;
  uint32_t handle;
  int32_t number;
  int32_t arrayLength;
};

// The rules: what each service call is, given what its handle names. kNoMisuse means the host
// does what was asked.
constexpr Misuse GetValueRule(SlotRole role) {
  return role == kUnknownSlot ? kUnknownHandle : role == kInputSlot ? kNoMisuse : kGetValueOfOutput;
}
constexpr Misuse SetValueRule(SlotRole role) {
  return role == kUnknownSlot ? kUnknownHandle
         : role == kInputSlot ? kSetValueOfInput
         : role == kArraySlot ? kSetValueOfArray
                              : kNoMisuse;
}
constexpr Misuse SetArrayLengthRule(SlotRole role, int32_t length) {
  return role == kUnknownSlot       ? kUnknownHandle
         : role != kArraySlot       ? kArrayServiceOnScalar
         : length < 0               ? kNegativeArrayLength
         : length > kMaxArrayLength ? kArrayLengthBeyondLimit
                                    : kNoMisuse;
}
constexpr Misuse SetArrayElementRule(SlotRole role, int32_t index, int32_t length) {
  return role == kUnknownSlot               ? kUnknownHandle
         : role != kArraySlot               ? kArrayServiceOnScalar
         : index < 0 || index >= length     ? kArrayIndexOutOfRange
                                            : kNoMisuse;
}

}  // namespace hostkit
