#pragma once
// What the noise sees of a workload, as a competent user writes it from the formulas: the settings
// as the noise takes them and the positions each computation samples. No host boundary, so that
// the native noise benchmark reads it as the hosts' plain side does.
#include <cstdint>

#include "modules/random_array/fill_constants.hpp"
#include "noise/plain_evaluation.hpp"
#include "tools/benchkit/workloads.hpp"

namespace benchkit {

// The noise evaluation the plain side calls (a template argument, so that it inlines):
// vek::PlainEvaluateNoise, or the strict reference.
using EvaluateFn = double (*)(const vek::RandomTable&, const vek::NoiseSettings&, double);

// The settings as the noise takes them: half the fade, the noise range in order.
inline vek::NoiseSettings NoiseSettingsOf(const double (&v)[kSettingCount]) {
  vek::NoiseSettings s{v[kOctaves], v[kNoiseMin], v[kNoiseMax], v[kFade] * 0.5, v[kBias], v[kGain], v[kOutputMin], v[kOutputMax]};
  if (s.noiseMin > s.noiseMax) {
    const double t = s.noiseMin;
    s.noiseMin = s.noiseMax;
    s.noiseMax = t;
  }
  return s;
}

// Where a cycle samples the noise.
inline double CyclePosition(const double (&v)[kSettingCount]) { return (v[kInput] + v[kOffset]) * v[kScale]; }

// Where a fill samples element i: the offset reduced once, then added before and after the scaling.
inline double FillOrigin(double offset) {
  return static_cast<double>(static_cast<float>(__builtin_fmod(offset, vek::kOffsetPeriod)));
}
inline double FillPosition(int32_t i, double origin, double scale) {
  return (static_cast<double>(i) + origin) * scale + origin;
}

}  // namespace benchkit
