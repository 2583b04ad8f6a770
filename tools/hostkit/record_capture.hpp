#pragma once
// How a host sees what a module wrote into a declaration record: the record is larger than any a
// module may fill, pre-filled with one marker byte and filled by the module, then again with
// another. A field both calls left alike was written; a byte either call changed was touched.
// Freestanding, so that the release runner's guest captures records as the stand-in does.
#include <cstddef>
#include <cstdint>

#include "host/record_layout.hpp"

namespace hostkit {

// Larger than what modules may write, so that writes past a record's end are seen too.
constexpr size_t kRecordBytes = 128;
constexpr uint8_t kMarkerA = 0xA5;
constexpr uint8_t kMarkerB = 0x5A;

struct RecordImage {
  uint8_t a[kRecordBytes];
  uint8_t b[kRecordBytes];

  // A 4-byte field counts as written when both calls left the same bytes there.
  bool Written(size_t offset) const { return __builtin_memcmp(a + offset, b + offset, 4) == 0; }
  bool ByteTouched(size_t offset) const { return a[offset] != kMarkerA || b[offset] != kMarkerB; }
  uint32_t Word(size_t offset) const {
    uint32_t v;
    __builtin_memcpy(&v, a + offset, 4);
    return v;
  }
  int32_t Int(size_t offset) const { return static_cast<int32_t>(Word(offset)); }
  float Float(size_t offset) const {
    float v;
    __builtin_memcpy(&v, a + offset, 4);
    return v;
  }
};

// How many parameter records a host reads after a captured ModuleInfo: the count the module wrote
// (none when it wrote none), within 0 .. limit, so that a broken module cannot make it unbounded.
inline int32_t ParamsToRead(const RecordImage& module, int32_t limit) {
  const int32_t declared = module.Written(module_info::kParamCount) ? module.Int(module_info::kParamCount) : 0;
  return declared < 0 ? 0 : declared > limit ? limit : declared;
}

// Calls `fill(record)` on both marker-filled copies.
template <class Fill>
void CaptureRecord(RecordImage& image, Fill fill) {
  __builtin_memset(image.a, kMarkerA, kRecordBytes);
  __builtin_memset(image.b, kMarkerB, kRecordBytes);
  fill(image.a);
  fill(image.b);
}

}  // namespace hostkit
