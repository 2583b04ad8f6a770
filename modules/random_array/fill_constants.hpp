#pragma once
// The array fill's constants, in a header of their own so that tools built for other targets (the
// release runner, the benchmarks) can read them without the 32-bit boundary.
#include <cstdint>

namespace vek {

// The largest "Array Size" the array module fills.
constexpr int32_t kMaxArraySize = 2048;

// Offsets are reduced modulo this before use, so large offsets keep their fractional precision.
constexpr double kOffsetPeriod = 997300.0;

}  // namespace vek
