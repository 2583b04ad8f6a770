#pragma once
// The workloads every benchmark of the modules times, one row each: the release runner's table
// (scripts/bench.sh), `usrhost bench` and the noise core's benchmark all read their settings
// here, so a ratio of one names the same work as a ratio of another. Freestanding (the release
// runner's guest compiles it).
#include <cstdint>

#include "modules/random_array/fill_constants.hpp"

namespace benchkit {

// The inputs a computation reads, as the plain side names them; a row's columns, in this order.
enum Setting : uint32_t {
  kInput, kSeed, kScale, kOffset, kOctaves, kNoiseMin, kNoiseMax, kFade, kBias, kGain, kOutputMin,
  kOutputMax, kArraySize, kSettingCount
};

// Each setting's caption in both modules' declarations.
constexpr const char* kSettingCaptions[kSettingCount] = {
    "Input", "Random Seed", "Scale", "Offset", "Octaves", "Noise Min", "Noise Max", "Fade", "Noise Bias",
    "Noise Gain", "Output Min", "Output Max", "Array Size"};

// The host's handles of what the plain side reads (0 where a module has no such input) and
// writes: plain numbers, laid out alike in a 32-bit guest and a 64-bit driver.
struct PlainHandles {
  uint32_t settings[kSettingCount];
  uint32_t out[2];  // "Output"; or "Float Out" and "Integer Out"
};

// Every cycle feeds a new input, this much above the last, from the row's "Input".
constexpr float kInputStep = 0.37f;

// A cycle's inputs, as a host feeds them: the row's first, then one step further each cycle.
struct CycleInputs {
  float next;
  float Take() {
    const float v = next;
    next += kInputStep;
    return v;
  }
};

// Vek_Random's processing cycle, or Vek_Random_Array's fill (a message to "Octaves").
enum class BenchEntry : uint8_t { kProcess, kArrayFill };

struct BenchWorkload {
  const char* label;  // a fill's label follows "array fill <its size> "
  BenchEntry entry;
  // Every setting the computation reads, the module's default where the label names none. A cycle's
  // "Array Size" and a fill's "Input" are read by no one.
  float settings[kSettingCount];
};

constexpr BenchEntry kProcess = BenchEntry::kProcess;
constexpr BenchEntry kFill = BenchEntry::kArrayFill;
// Fills run at the largest size a host can set.
constexpr float kFillSize = static_cast<float>(vek::kMaxArraySize);

// clang-format off
constexpr BenchWorkload kBenchWorkloads[] = {
  // label                                               entry     Input Seed Scale Offset Oct.   NMin NMax Fade   Bias  Gain  OMin OMax Size
  {"Process, 1 octave (the defaults)",                   kProcess, {0,   42,  1,    0,     1,     -1,  1,   0,     0.5f, 0.5f, 0,   1,   0}},
  {"Process, 8 octaves, fade 0.25, bias/gain 0.3/0.7",   kProcess, {0,   42,  1,    0,     8,     -1,  1,   0.25f, 0.3f, 0.7f, 0,   1,   0}},
  {"Process, 16.5 octaves, fade 0.25, 0.3/0.7",          kProcess, {0,   42,  1,    0,     16.5f, -1,  1,   0.25f, 0.3f, 0.7f, 0,   1,   0}},
  {"Process, 16.5 octaves, fade 0.25, 0.5/0.5",          kProcess, {0,   42,  1,    0,     16.5f, -1,  1,   0.25f, 0.5f, 0.5f, 0,   1,   0}},
  {"x 1 octave",                                         kFill,    {0,   42,  0.1f, 0,     1,     -1,  1,   0.25f, 0.5f, 0.5f, 0,   1,   kFillSize}},
  {"x 8 octaves, fade 0.25, 0.3/0.7",                    kFill,    {0,   42,  0.1f, 0,     8,     -1,  1,   0.25f, 0.3f, 0.7f, 0,   1,   kFillSize}},
  {"x 16.5 octaves, fade 0.25, 0.3/0.7",                 kFill,    {0,   42,  0.1f, 0,     16.5f, -1,  1,   0.25f, 0.3f, 0.7f, 0,   1,   kFillSize}},
  {"x 16.5 octaves, fade 1",                             kFill,    {0,   42,  0.1f, 0,     16.5f, -1,  1,   1,     0.5f, 0.5f, 0,   1,   kFillSize}},
};
// clang-format on

}  // namespace benchkit
