// The benchmarks' workload table against the modules' declarations: the plain side is written for
// settings in their declared ranges, and a row called "the defaults" must be them.
#include <cstring>
#include <string>

#include "plugin_fixture.hpp"
#include "tools/benchkit/plain_side.hpp"

namespace vektest {
namespace {

using namespace benchkit;

const usrhost::ModuleDescription& ModuleOf(const BenchWorkload& w) {
  return (w.entry == kFill ? ArrayLib() : RandomLib()).module;
}

// "Octaves" may pass the declared 16 up to 17: 16.5 is the kernels' worst case (every one of the
// 17 samples taken), which the noise core computes as given, as the plain side does.
TEST(BenchWorkloads, EverySettingIsWithinTheModulesDeclaredRange) {
  for (const BenchWorkload& w : kBenchWorkloads) {
    const usrhost::ModuleDescription& m = ModuleOf(w);
    double v[kSettingCount];
    for (uint32_t s = 0; s < kSettingCount; ++s) v[s] = w.settings[s];
    const vek::NoiseSettings given = NoiseSettingsOf(v), safe = vek::SafeNoiseSettings(given);
    EXPECT_EQ(std::memcmp(&given, &safe, sizeof given), 0) << w.label << ": the noise core would not compute it as given";
    for (uint32_t s = 0; s < kSettingCount; ++s) {
      const int32_t p = m.Find(kSettingCaptions[s]);
      if (p < 0 || s == kOctaves) continue;
      const usrhost::ParamDescription& d = m.params[p];
      ASSERT_TRUE(d.minValue && d.maxValue) << d.caption;
      EXPECT_GE(w.settings[s], *d.minValue) << w.label << ": " << d.caption;
      EXPECT_LE(w.settings[s], *d.maxValue) << w.label << ": " << d.caption;
    }
  }
}

TEST(BenchWorkloads, EverySettingThePlainSideReadsIsTheModules) {
  for (Setting s : kCycleReads) EXPECT_GE(RandomLib().module.Find(kSettingCaptions[s]), 0) << kSettingCaptions[s];
  for (Setting s : kFillReads) EXPECT_GE(ArrayLib().module.Find(kSettingCaptions[s]), 0) << kSettingCaptions[s];
}

TEST(BenchWorkloads, RowsNamedTheDefaultsAreTheModulesDefaults) {
  int rows = 0;
  for (const BenchWorkload& w : kBenchWorkloads) {
    if (std::string(w.label).find("(the defaults)") == std::string::npos) continue;
    ++rows;
    const usrhost::ModuleDescription& m = ModuleOf(w);
    for (uint32_t s = 0; s < kSettingCount; ++s) {
      const int32_t p = m.Find(kSettingCaptions[s]);
      if (p < 0) continue;
      EXPECT_EQ(w.settings[s], m.params[p].InitialValue()) << w.label << ": " << kSettingCaptions[s];
    }
  }
  EXPECT_GT(rows, 0);
}

}  // namespace
}  // namespace vektest
