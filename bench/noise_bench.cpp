// The noise core's costs, each with the ratio to its baseline from the same run:
//   table build (seeding, 9973 draws, the kept flat numerators) against std::mt19937 producing the
//   same 19946 words, and against the draws alone (a seed change's cost before the numerators);
//   each workload of the benchmarks' table (tools/benchkit), each kernel against the plain baseline
//   (PlainEvaluateNoise: the formulas as a competent user writes them) at the same positions, one
//   value at a time for a Process cycle and all at once for an array fill, with SSE2 forced too
//   (as on a CPU without AVX); the strict reference (the library's floor, the sampler out of line)
//   alongside; every kernel's bits compared with both before anything is timed;
//   the floating-point environment guard of the computing entry points, per call.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/fp_environment.hpp"
#include "noise/plain_evaluation.hpp"
#include "noise/reference_evaluation.hpp"
#include "noise/octave_sum.hpp"
#include "noise/random_table.hpp"
#include "tools/benchkit/plain_noise.hpp"
#include "tools/benchkit/workload_label.hpp"

namespace {

using namespace vek;

void TableBuild(benchmark::State& state) {
  auto table = std::make_unique<RandomTable>();
  uint32_t seed = 1;
  for (auto _ : state) {
    BuildRandomTable(*table, seed++);  // a new seed each time, so every request builds
    benchmark::DoNotOptimize(table->entries[0]);
  }
}
BENCHMARK(TableBuild);

// What a build was before it kept the flat numerators: the seeding and the 9973 draws.
void TableDrawsOnly(benchmark::State& state) {
  auto table = std::make_unique<RandomTable>();
  uint32_t seed = 1;
  for (auto _ : state) {
    MtSeed(table->generator, seed++);
    for (int i = 0; i < kTableSize; ++i) {
      table->entries[i] = static_cast<int32_t>(MtDrawDouble(table->generator) * static_cast<double>(kTableSize));
    }
    benchmark::DoNotOptimize(table->entries[0]);
  }
}
BENCHMARK(TableDrawsOnly);

void StdMt19937Words(benchmark::State& state) {
  uint32_t seed = 1;
  for (auto _ : state) {
    std::mt19937 engine(seed++);
    uint32_t x = 0;
    for (int i = 0; i < 2 * kTableSize; ++i) x ^= engine();
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(StdMt19937Words);

// One workload of the benchmarks' table, as the noise core sees it: its settings and the positions
// its computation samples (a fill's elements, or successive cycles' inputs).
struct NoiseWorkload {
  std::string label;
  NoiseSettings settings;
  const RandomTable* table;
  std::vector<double> positions;
  bool fill;
};

// One table per seed, built once.
const RandomTable& TableFor(uint32_t seed) {
  static std::map<uint32_t, std::unique_ptr<RandomTable>> tables;
  std::unique_ptr<RandomTable>& t = tables[seed];
  if (!t) {
    t = std::make_unique<RandomTable>();
    BuildRandomTable(*t, seed);
  }
  return *t;
}

// Cycles per iteration of a Process workload.
constexpr int kCyclesPerIteration = 256;

NoiseWorkload NoiseWorkloadOf(const benchkit::BenchWorkload& w) {
  double v[benchkit::kSettingCount];
  for (uint32_t s = 0; s < benchkit::kSettingCount; ++s) v[s] = static_cast<double>(w.settings[s]);
  NoiseWorkload n{benchkit::WorkloadLabel(w), benchkit::NoiseSettingsOf(v), &TableFor(SeedFromParameter(v[benchkit::kSeed])), {},
                  w.entry == benchkit::kFill};
  if (n.fill) {
    const double origin = benchkit::FillOrigin(v[benchkit::kOffset]);
    for (int32_t i = 0; i < static_cast<int32_t>(v[benchkit::kArraySize]); ++i) {
      n.positions.push_back(benchkit::FillPosition(i, origin, v[benchkit::kScale]));
    }
  } else {
    benchkit::CycleInputs inputs{w.settings[benchkit::kInput]};
    for (int i = 0; i < kCyclesPerIteration; ++i) {
      v[benchkit::kInput] = static_cast<double>(inputs.Take());
      n.positions.push_back(benchkit::CyclePosition(v));
    }
  }
  return n;
}

void Baseline(benchkit::EvaluateFn evaluate, benchmark::State& state, const NoiseWorkload& w) {
  for (auto _ : state) {
    for (double x : w.positions) benchmark::DoNotOptimize(evaluate(*w.table, w.settings, x));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w.positions.size()));
}
void PlainValues(benchmark::State& state, const NoiseWorkload& w) { Baseline(PlainEvaluateNoise, state, w); }
void ReferenceValues(benchmark::State& state, const NoiseWorkload& w) { Baseline(ReferenceEvaluateNoise, state, w); }

// A workload's values its own way: a cycle's one at a time, a fill's all at once.
void EvaluateItsWay(const NoiseWorkload& w, const PreparedNoise& p, double* out) {
  if (w.fill) {
    EvaluatePreparedMany(*w.table, p, w.positions.data(), out, static_cast<int>(w.positions.size()));
  } else {
    for (size_t i = 0; i < w.positions.size(); ++i) out[i] = EvaluatePrepared(*w.table, p, w.positions[i]);
  }
}

void FastValues(benchmark::State& state, const NoiseWorkload& w, NoiseKernel kernel) {
  PreparedNoise p;
  PrepareNoise(w.settings, p, kernel);
  std::vector<double> out(w.positions.size());
  for (auto _ : state) {
    EvaluateItsWay(w, p, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w.positions.size()));
}

// The values a kernel gives for a workload.
std::vector<double> FastResults(const NoiseWorkload& w, NoiseKernel kernel) {
  PreparedNoise p;
  PrepareNoise(w.settings, p, kernel);
  std::vector<double> out(w.positions.size());
  EvaluateItsWay(w, p, out.data());
  return out;
}

// Before any timing: every kernel's bits against the plain code's and the reference's.
bool SameBits(const NoiseWorkload& w, const std::vector<std::pair<std::string, NoiseKernel>>& kernels) {
  bool same = true;
  for (const auto& [name, kernel] : kernels) {
    const std::vector<double> fast = FastResults(w, kernel);
    size_t differing = 0;
    for (size_t i = 0; i < fast.size(); ++i) {
      const double plain = PlainEvaluateNoise(*w.table, w.settings, w.positions[i]);
      const double reference = ReferenceEvaluateNoise(*w.table, w.settings, w.positions[i]);
      differing += std::memcmp(&fast[i], &plain, sizeof plain) != 0 || std::memcmp(&fast[i], &reference, sizeof plain) != 0;
    }
    if (differing != 0) {
      std::fprintf(stderr, "noise_bench: %s, kernel %s: %zu of %zu values differ from the plain code or the reference\n",
                   w.label.c_str(), name.c_str(), differing, fast.size());
      same = false;
    }
  }
  return same;
}

// What a computing entry point pays for its own floating-point environment: one value at the
// defaults (1 octave), as a Process cycle computes it, with and without the guard, the host's MXCSR
// either ours already (nothing to switch) or with flush-to-zero set (switched in and back out).
void OneValue(benchmark::State& state, bool guarded, uint32_t hostMxcsr, const NoiseWorkload& w) {
  PreparedNoise p;
  PrepareNoise(w.settings, p);
  uint32_t own;
  asm volatile("stmxcsr %0" : "=m"(own));
  asm volatile("ldmxcsr %0" : : "m"(hostMxcsr));
  double x = 0.0;
  for (auto _ : state) {
    if (guarded) {
      const FpEnvironmentGuard guard;
      benchmark::DoNotOptimize(EvaluatePrepared(*w.table, p, x));
    } else {
      benchmark::DoNotOptimize(EvaluatePrepared(*w.table, p, x));
    }
    x += 0.37;
  }
  asm volatile("ldmxcsr %0" : : "m"(own));
}

void RegisterGuard(const NoiseWorkload& defaults) {
  for (const auto& [env, mxcsr] : {std::pair<const char*, uint32_t>{"host-default", vek::kOwnMxcsr},
                                   std::pair<const char*, uint32_t>{"host-ftz-daz", vek::kOwnMxcsr | vek::kMxcsrFlushToZero |
                                                                                        vek::kMxcsrDenormalsAreZero}}) {
    benchmark::RegisterBenchmark((std::string("OneValueUnguarded/") + env).c_str(), OneValue, false, mxcsr, defaults);
    benchmark::RegisterBenchmark((std::string("OneValueGuarded/") + env).c_str(), OneValue, true, mxcsr, defaults);
  }
}

// Every workload of the table, each kernel this CPU has; false where any kernel's bits differ.
bool RegisterValues(const std::vector<NoiseWorkload>& workloads) {
  std::vector<std::pair<std::string, NoiseKernel>> kernels = {{"Sse2", NoiseKernel::kSse2}};
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx")) kernels.push_back({"Avx", NoiseKernel::kAvx});
  bool same = true;
  for (const NoiseWorkload& w : workloads) {
    same = SameBits(w, kernels) && same;
    benchmark::RegisterBenchmark(("Plain/" + w.label).c_str(), PlainValues, w);
    benchmark::RegisterBenchmark(("Reference/" + w.label).c_str(), ReferenceValues, w);
    for (const auto& [name, kernel] : kernels) {
      benchmark::RegisterBenchmark(("Fast" + name + "/" + w.label).c_str(), FastValues, w, kernel);
    }
  }
  return same;
}

// Collects each benchmark's time per iteration to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // With --benchmark_repetitions the ratios are of the medians, else of the one run.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        medians_[r.run_name.str()] = r.GetAdjustedRealTime();
      } else if (r.run_type == Run::RT_Iteration) {
        times_[r.run_name.str()] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() {
    for (const auto& [name, t] : medians_) times_[name] = t;
    std::printf("\nRatios (baseline time / measured time; above 1 is faster than the baseline):\n");
    Ratio("table build vs std::mt19937, 19946 words", "StdMt19937Words", "TableBuild");
    Ratio("table build vs the draws alone (at least 1/3: the budget)", "TableDrawsOnly", "TableBuild");
    for (const auto& [name, t] : times_) {
      if (name.rfind("Fast", 0) != 0) continue;
      const std::string tag = name.substr(name.find('/'));
      Ratio(name + " vs plain", "Plain" + tag, name);
      Ratio(name + " vs strict reference", "Reference" + tag, name);
    }
    for (const char* env : {"host-default", "host-ftz-daz"}) {
      const std::string tag = std::string("/") + env;
      Ratio(std::string("one value, guarded vs unguarded, ") + env, "OneValueUnguarded" + tag, "OneValueGuarded" + tag);
      const auto u = times_.find("OneValueUnguarded" + tag), g = times_.find("OneValueGuarded" + tag);
      if (u != times_.end() && g != times_.end()) {
        std::printf("  %-76s %6.1f ns\n", (std::string("  the guard's cost per call, ") + env).c_str(), g->second - u->second);
      }
    }
  }

 private:
  void Ratio(const std::string& label, const std::string& baseline, const std::string& measured) const {
    const auto b = times_.find(baseline), m = times_.find(measured);
    if (b == times_.end() || m == times_.end()) return;
    std::printf("  %-76s %6.2fx\n", label.c_str(), b->second / m->second);
  }
  std::map<std::string, double> times_, medians_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<NoiseWorkload> workloads;
  for (const benchkit::BenchWorkload& w : benchkit::kBenchWorkloads) workloads.push_back(NoiseWorkloadOf(w));
  if (!RegisterValues(workloads)) return 1;
  RegisterGuard(workloads.front());
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
