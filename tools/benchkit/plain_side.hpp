#pragma once
// The plain side of every benchmark of the modules: each module's computation as a competent user
// writes it from the formulas, reading the same inputs through the same services in the order the
// module reads them and writing the same outputs. Header-only, without library calls on its
// common path, so that the release runner's freestanding guest compiles it as the tools do.
#include <cstdint>

#include "host/abi.hpp"
#include "tools/benchkit/plain_noise.hpp"

namespace benchkit {

// What each computation reads, in the order the module reads it.
constexpr Setting kCycleReads[] = {kInput, kOctaves, kBias, kGain, kNoiseMin, kNoiseMax, kFade, kScale, kOffset, kOutputMin, kOutputMax};
constexpr Setting kFillReads[] = {kSeed, kOffset, kScale, kOctaves, kNoiseMin, kNoiseMax, kFade, kBias, kGain, kOutputMin, kOutputMax, kArraySize};

template <int N>
inline void ReadSettings(const HostServices& host, const PlainHandles& h, const Setting (&order)[N], double (&v)[kSettingCount]) {
  const GetValueFn get = host.GetValue;
  for (int i = 0; i < N; ++i) v[order[i]] = static_cast<double>(get(h.settings[order[i]]));
}

// One processing cycle of Vek_Random.
template <EvaluateFn evaluate>
inline void PlainCycle(const HostServices& host, const PlainHandles& h, const vek::RandomTable& table) {
  double v[kSettingCount];
  ReadSettings(host, h, kCycleReads, v);
  host.SetValue(h.out[0], static_cast<float>(evaluate(table, NoiseSettingsOf(v), CyclePosition(v))));
}

// One fill of Vek_Random_Array's two arrays; "Integer Out" rounded as the module rounds it.
template <EvaluateFn evaluate>
inline void PlainFill(const HostServices& host, const PlainHandles& h, const vek::RandomTable& table) {
  double v[kSettingCount];
  ReadSettings(host, h, kFillReads, v);
  const vek::NoiseSettings s = NoiseSettingsOf(v);
  const double origin = FillOrigin(v[kOffset]);
  const int32_t n = static_cast<int32_t>(v[kArraySize]);
  host.SetArrayLength(h.out[0], n);
  host.SetArrayLength(h.out[1], n);
  for (int32_t i = 0; i < n; ++i) {
    const double value = evaluate(table, s, FillPosition(i, origin, v[kScale]));
    host.SetArrayElement(h.out[0], i, static_cast<float>(value));
    host.SetArrayElement(h.out[1], i, static_cast<float>(vek::PlainIntegerOut(value)));
  }
}

}  // namespace benchkit
