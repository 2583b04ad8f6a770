#include "tools/usrhost/vek/timing.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include "noise/random_table.hpp"
#include "noise/reference_evaluation.hpp"
#include "tools/benchkit/plain_side.hpp"
#include "tools/benchkit/workload_label.hpp"
#include "tools/hostkit/stack_thunk.hpp"
#include "tools/usrhost/standin/float_bits.hpp"

namespace usrhost {
namespace {

using Clock = std::chrono::steady_clock;

// Best time per call over several rounds, the contenders interleaved so that drift in the
// machine's speed hits all alike.
std::vector<double> Race(const std::vector<std::function<void()>>& contenders, double seconds) {
  auto perCall = [](const std::function<void()>& f, int calls) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) f();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls;
  };
  // Calls per round so that a round takes about a tenth of the budget.
  double probe = 1.0;
  for (const auto& f : contenders) probe = std::max(probe, perCall(f, 1));
  const int calls = std::max(1, static_cast<int>(seconds * 1e9 / 10 / static_cast<double>(contenders.size()) / probe));
  std::vector<double> best(contenders.size(), 1e300);
  for (int round = 0; round < 10; ++round) {
    for (size_t c = 0; c < contenders.size(); ++c) best[c] = std::min(best[c], perCall(contenders[c], calls));
  }
  return best;
}

// What any module has: a Process cycle and a message to its first input, the plug-in alone.
std::vector<Timing> TimeAnyModule(const PluginLibrary& library, const ModuleDescription& m, double seconds) {
  std::vector<Timing> rows;
  Instance in(library, m);
  in.set_fp_environment(std::nullopt);
  if (!in.Start()) return rows;
  rows.push_back({"Process cycle, the module's defaults", Race({[&] { in.Process(); }}, seconds)[0], {}});
  for (const ParamDescription& p : m.params) {
    if (!p.IsSettableScalar()) continue;
    const int32_t index = p.index;
    const float value = p.InitialValue();
    rows.push_back({"CallBack, \"" + p.caption + "\" set to its default", Race({[&] { in.Set(index, value); }}, seconds)[0], {}});
    break;
  }
  return rows;
}

// How many of `got`'s values differ from `want`'s in their bits (a length that differs counts).
void CountDifferences(const std::vector<float>& got, const std::vector<float>& want, Timing& t) {
  t.compared += std::min(got.size(), want.size());
  t.differing += got.size() != want.size();
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) t.differing += FloatBits(got[i]) != FloatBits(want[i]);
}

// What the plain side's calls take, one pointer to it as their one argument: they are called as the
// plug-in is, through the stand-in's own stack.
struct PlainCall {
  const HostServices* host;
  benchkit::PlainHandles handles;
  const vek::RandomTable* table;
};
template <benchkit::EvaluateFn evaluate>
void PlainCycleCall(const PlainCall& c) { benchkit::PlainCycle<evaluate>(*c.host, c.handles, *c.table); }
template <benchkit::EvaluateFn evaluate>
void PlainFillCall(const PlainCall& c) { benchkit::PlainFill<evaluate>(*c.host, c.handles, *c.table); }

// One workload of the table: the plug-in, the plain code and the strict reference, their bits
// compared before any timing (in the default environment: plain code has no guard, and in a
// host's rounding mode may rightly differ), then raced in the host's environment.
std::optional<Timing> TimeWorkload(const PluginLibrary& library, const ModuleDescription& m, const benchkit::BenchWorkload& w,
                                   double seconds, const std::optional<FpEnvironment>& env) {
  using namespace benchkit;
  Instance in(library, m);
  // The host's environment stays loaded through the whole race, as a host's would.
  in.set_fp_environment(std::nullopt);
  if (!in.Start()) return std::nullopt;
  PlainHandles h{};
  const bool fill = w.entry == kFill;
  const int32_t outputs[2] = {m.Find(fill ? "Float Out" : "Output"), fill ? m.Find("Integer Out") : -1};
  h.out[0] = in.handle(outputs[0]);
  if (fill) h.out[1] = in.handle(outputs[1]);
  for (uint32_t s = 0; s < kSettingCount; ++s) {
    const int32_t p = m.Find(kSettingCaptions[s]);
    if (p < 0) continue;
    in.Set(p, w.settings[s]);
    h.settings[s] = in.handle(p);
  }
  auto table = std::make_unique<vek::RandomTable>();
  vek::BuildRandomTable(*table, vek::SeedFromParameter(w.settings[kSeed]));
  const PlainCall call{HostServiceTable(), h, table.get()};
  const uint32_t callArg = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&call));
  auto plainSide = [&](void (*fn)(const PlainCall&)) { hostkit::CallOnOwnStack(reinterpret_cast<const void*>(fn), &callArg, 1, 0); };

  std::function<void()> sides[3];
  CycleInputs inputs[3] = {{w.settings[kInput]}, {w.settings[kInput]}, {w.settings[kInput]}};
  const int32_t input = m.Find("Input");
  if (fill) {
    const int32_t octaves = m.Find("Octaves");
    sides[0] = [&in, octaves] { in.Notify(octaves); };
    sides[1] = [&] { plainSide(&PlainFillCall<vek::PlainEvaluateNoise>); };
    sides[2] = [&] { plainSide(&PlainFillCall<vek::ReferenceEvaluateNoise>); };
  } else {
    sides[0] = [&] {
      in.Store(input, inputs[0].Take());  // a new input, as a host's cycle feeds it
      in.Process();
    };
    sides[1] = [&] {
      in.Store(input, inputs[1].Take());
      plainSide(&PlainCycleCall<vek::PlainEvaluateNoise>);
    };
    sides[2] = [&] {
      in.Store(input, inputs[2].Take());
      plainSide(&PlainCycleCall<vek::ReferenceEvaluateNoise>);
    };
  }
  // Each side writes the module's own outputs; what the plug-in wrote is kept before the others run.
  auto written = [&] {
    std::vector<float> v;
    for (int32_t o : outputs) {
      if (o < 0) continue;
      if (fill) v.insert(v.end(), in.array(o).begin(), in.array(o).end());
      else v.push_back(in.value(o));
    }
    return v;
  };
  Timing t{WorkloadLabel(w), 0, {}};
  for (int round = 0; round < (fill ? 2 : 256); ++round) {
    sides[0]();
    const std::vector<float> plugin = written();
    for (int baseline = 1; baseline <= 2; ++baseline) {
      sides[baseline]();
      CountDifferences(written(), plugin, t);
    }
  }
  const HostFpScope hostEnvironment(env);
  const std::vector<double> ns = Race({sides[0], sides[1], sides[2]}, seconds);
  t.pluginNs = ns[0];
  t.baselines = {{kPlainBaseline, ns[1]}, {kReferenceBaseline, ns[2]}};
  return t;
}

}  // namespace

std::vector<Timing> TimeModule(const PluginLibrary& library, const ModuleDescription& m, double seconds,
                               const std::optional<FpEnvironment>& env, bool& known) {
  std::vector<Timing> rows;
  const bool noise = m.Find("Octaves") >= 0 && m.Find("Fade") >= 0 && m.Find("Noise Bias") >= 0 && m.Find("Noise Gain") >= 0;
  const bool isArray = noise && m.Find("Float Out") >= 0 && m.Find("Integer Out") >= 0 && m.Find("Array Size") >= 0;
  const bool isSingle = noise && !isArray && m.Find("Input") >= 0 && m.Find("Output") >= 0;
  known = isArray || isSingle;
  if (!known) {
    const HostFpScope hostEnvironment(env);
    return TimeAnyModule(library, m, seconds);
  }

  for (const benchkit::BenchWorkload& w : benchkit::kBenchWorkloads) {
    if ((w.entry == benchkit::kFill) != isArray) continue;
    std::optional<Timing> row = TimeWorkload(library, m, w, seconds, env);
    if (!row) return rows;
    rows.push_back(std::move(*row));
  }
  if (isSingle) {
    // The defaults (1 octave): the environment switch weighs most where the noise is cheapest.
    Instance in(library, m);
    in.set_fp_environment(std::nullopt);
    if (!in.Start()) return rows;
    const FpEnvironment defaults = FpPresets().front().environment;
    float x = 0.0f;
    auto cycle = [&] {
      in.Store(m.Find("Input"), x);
      in.Process();
      x += 0.37f;
    };
    for (const FpPreset& preset : FpPresets()) {
      if (preset.environment == defaults) continue;
      auto inPreset = [&] {
        const HostFpScope scope(preset.environment);
        cycle();
      };
      auto inDefault = [&] {
        const HostFpScope scope(defaults);
        cycle();
      };
      const std::vector<double> ns = Race({inPreset, inDefault}, seconds);
      rows.push_back({std::string("Process, defaults, host in ") + preset.name, ns[0], {{kDefaultEnvBaseline, ns[1]}}});
    }
  }
  return rows;
}

void PrintTimings(std::ostream& out, const std::vector<Timing>& timings) {
  char line[320];
  const std::pair<const char*, const char*> legend[] = {
      {kPlainBaseline, "the same values by plain code as a competent user writes it"},
      {kReferenceBaseline, "the same values by the strict reference the plug-in is checked against bit for bit"},
      {kDefaultEnvBaseline, "the same cycle with the host in the default floating-point environment"}};
  bool anyBaseline = false;
  for (const auto& [name, what] : legend) {
    bool used = false;
    for (const Timing& t : timings) {
      for (const auto& b : t.baselines) used = used || b.first == name;
    }
    if (used) out << "baseline \"" << name << "\": " << what << "\n";
    anyBaseline = anyBaseline || used;
  }
  if (anyBaseline) out << "ratio = baseline time / plug-in time: above 1 the plug-in is faster.\n";
  std::string header;
  for (const Timing& t : timings) {
    std::string h = "measurement";
    for (const auto& b : t.baselines) h += "|" + b.first;
    if (h != header) {
      header = h;
      std::snprintf(line, sizeof line, "\n%-72s %12s", "measurement", "plug-in");
      out << line;
      for (const auto& b : t.baselines) {
        std::snprintf(line, sizeof line, " %12s %7s", b.first.c_str(), "ratio");
        out << line;
      }
      out << "\n";
    }
    std::snprintf(line, sizeof line, "%-72s %9.0f ns", t.label.c_str(), t.pluginNs);
    out << line;
    for (const auto& b : t.baselines) {
      std::snprintf(line, sizeof line, " %9.0f ns %6.2fx", b.second, b.second / t.pluginNs);
      out << line;
    }
    out << (t.differing == 0 ? "\n" : "  BITS DIFFER\n");
  }
}

}  // namespace usrhost
