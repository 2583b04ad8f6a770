// The guest's side of the benchmark: the plug-in and the plain code (tools/benchkit) called alike
// through the stack thunk, their bits compared, both timed in TSC ticks.
#include "tools/release_runner/guest/bench.hpp"

#include "host/abi.hpp"
#include "tools/benchkit/plain_side.hpp"
#include "tools/release_runner/guest/runtime.hpp"
#include "tools/hostkit/stack_thunk.hpp"

namespace runner {

const HostServices& Services();

namespace {

uint64_t Ticks() {
  uint32_t lo, hi;
  asm volatile("lfence\n\trdtsc" : "=a"(lo), "=d"(hi) : : "memory");
  return (static_cast<uint64_t>(hi) << 32) | lo;
}

uint32_t Bits(float v) {
  uint32_t u;
  __builtin_memcpy(&u, &v, sizeof u);
  return u;
}

Slot& SlotOf(uint32_t handle) { return Guest().slots[hostkit::SlotOfHandle(handle, kSlotCount)]; }

const vek::RandomTable& TableOf(const BenchRecord& b) { return *reinterpret_cast<const vek::RandomTable*>(b.table); }

// The plain side, called as the plug-in is called: through the stack thunk, with one argument.
void PlainProcess(const BenchRecord& b) { benchkit::PlainCycle<vek::PlainEvaluateNoise>(Services(), b.plain, TableOf(b)); }
void PlainFill(const BenchRecord& b) { benchkit::PlainFill<vek::PlainEvaluateNoise>(Services(), b.plain, TableOf(b)); }

// One call of each side. A cycle first feeds a new input, as a host's cycle does.
struct Sides {
  BenchRecord& b;
  benchkit::CycleInputs pluginInputs, plainInputs;
  void Plugin() {
    if (b.kind == kBenchProcess) {
      SlotOf(b.plain.settings[benchkit::kInput]).value = pluginInputs.Take();
      hostkit::CallWithStackOffset(reinterpret_cast<const void*>(b.function), &b.instance, 1, 0);
    } else {
      const uint32_t args[2] = {b.instance, b.message};
      hostkit::CallWithStackOffset(reinterpret_cast<const void*>(b.function), args, 2, 0);
    }
  }
  void Plain() {
    if (b.kind == kBenchProcess) SlotOf(b.plain.settings[benchkit::kInput]).value = plainInputs.Take();
    const uint32_t arg = reinterpret_cast<uint32_t>(&b);
    hostkit::CallWithStackOffset(reinterpret_cast<const void*>(b.kind == kBenchProcess ? &PlainProcess : &PlainFill),
                                 &arg, 1, 0);
  }
  void Compare() {
    for (int k = 0; k < (b.kind == kBenchProcess ? 1 : 2); ++k) {
      const Slot& p = SlotOf(b.pluginOut[k]);
      const Slot& q = SlotOf(b.plain.out[k]);
      if (b.kind == kBenchProcess) {
        ++b.compared;
        b.differing += Bits(p.value) != Bits(q.value);
        continue;
      }
      b.differing += p.length != q.length;
      const float* pa = reinterpret_cast<const float*>(p.array);
      const float* qa = reinterpret_cast<const float*>(q.array);
      for (int32_t i = 0; i < p.length && i < q.length; ++i) {
        ++b.compared;
        b.differing += Bits(pa[i]) != Bits(qa[i]);
      }
    }
  }
};

}  // namespace

void RunBench(BenchRecord& b) {
  // A cycle's inputs start where the driver set "Input".
  const float firstInput = b.kind == kBenchProcess ? SlotOf(b.plain.settings[benchkit::kInput]).value : 0.0f;
  Sides sides{b, {firstInput}, {firstInput}};
  b.compared = b.differing = 0;
  // The bits first: every call of the first round, outside the timing. Without plug-in calls at
  // all, the plain side's time shows whether the plug-in's calls slow the code around them (an
  // AVX state left dirty, say).
  for (uint32_t i = 0; b.timing != kTimingPlainOnly && i < (b.kind == kBenchProcess ? 1000u : 4u); ++i) {
    sides.Plugin();
    sides.Plain();
    sides.Compare();
  }
  if (b.hostEnvSet) vek::LoadFpRegisters(b.hostEnv);
  b.pluginTicks = b.plainTicks = ~0ull;
  // Alternating rounds: each side finds the branch predictors and caches as the other left them.
  const bool alternate = b.timing != kTimingSeparate;
  for (uint32_t round = 0; round < b.rounds * (alternate ? 1u : 2u); ++round) {
    // Alternating: both sides each round. Separate: the plug-in's rounds, then the plain side's.
    const bool plugin = b.timing != kTimingPlainOnly && (alternate || round < b.rounds);
    const bool plain = alternate || round >= b.rounds;
    uint64_t t0 = Ticks();
    for (uint32_t i = 0; plugin && i < b.calls; ++i) sides.Plugin();
    uint64_t t1 = Ticks();
    for (uint32_t i = 0; plain && i < b.calls; ++i) sides.Plain();
    uint64_t t2 = Ticks();
    if (plugin && t1 - t0 < b.pluginTicks) b.pluginTicks = t1 - t0;
    if (plain && t2 - t1 < b.plainTicks) b.plainTicks = t2 - t1;
  }
  vek::LoadFpRegisters(vek::kOwnFpRegisters);
  // Plain code has no guard: in a host's rounding mode its last values may differ, rightly.
  if (b.timing != kTimingPlainOnly && !b.hostEnvSet) sides.Compare();
}

}  // namespace runner
