/*
 * Runs each benchmark workload whose label contains the filter inside the guest and prints one
 * timing row each, plug-in against plain code. For every row it starts an instance, sets the row's
 * settings through the host, fills the shared BenchRecord with handles, call count and timing
 * mode, points the last two slots at the plain side's outputs, rebuilds the random table from the
 * row's seed, and sends the guest a bench command. The guest writes back tick counts and bit
 * comparisons; afterwards ticks become nanoseconds by one rate measured over the whole run, and
 * any difference fails the result.
 */
#include "tools/release_runner/bench_table.hpp"

#include <time.h>
#include <x86intrin.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "noise/random_table.hpp"
#include "tools/benchkit/workload_label.hpp"

namespace runner {
namespace {

using benchkit::WorkloadLabel;

double Seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC_RAW, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace

bool RunBenchTable(const Module& random, const Module& array, const BenchOptions& options, std::ostream& out,
                   std::ostream& err) {
  const GuestImage& guest = random.guest();
  Shared& shared = guest.shared();
  auto* table = GuestImage::At<vek::RandomTable>(guest.header().plainTable);
  // The plain side's own outputs: the last slots, the last array buffers.
  const uint32_t plainSlots[2] = {kSlotCount - 2, kSlotCount - 1};

  char line[256];
  std::snprintf(line, sizeof line, "%-54s %12s %12s %8s\n", (std::string("workload (") + GuestImage::Describe() + ")").c_str(),
                "plug-in", "plain", "ratio");
  out << line;
  bool ok = true;
  double ticks = 0, seconds = 0;
  struct Row {
    const benchkit::BenchWorkload* w;
    uint64_t plugin, plain, calls;
    uint32_t compared, differing;
  };
  std::vector<Row> rows;
  for (const benchkit::BenchWorkload& w : benchkit::kBenchWorkloads) {
    // Rows whose label does not contain options.only are skipped entirely.
    if (WorkloadLabel(w).find(options.only) == std::string::npos) continue;
    const bool fill = w.entry == benchkit::kFill;
    const Module& m = fill ? array : random;
    Instance in(m);
    if (!in.Start()) {
      err << "release_runner: " << m.name() << ": Create failed\n";
      // A failed start aborts the whole table, before any row is printed.
      return false;
    }
    BenchRecord& b = shared.bench;
    // Zeroed so settings a module lacks keep handle 0, as PlainHandles expects.
    std::memset(&b, 0, sizeof b);
    // Every setting the row gives, through the host as a user's patch sets it; the handles of
    // those the module has, for the plain side to read.
    for (uint32_t s = 0; s < benchkit::kSettingCount; ++s) {
      // Matched by caption; a setting the module has no parameter for (Vek_Random has no "Array
      // Size") is skipped.
      const int32_t p = m.Find(benchkit::kSettingCaptions[s]);
      if (p < 0) continue;
      in.Set(p, w.settings[s]);
      b.plain.settings[s] = in.handle(p);
    }
    b.kind = fill ? kBenchArrayFill : kBenchProcess;
    // Short rounds, many of them: on a busy machine a long round rarely escapes an interruption,
    // and the best round of the slower side would be judged more harshly.
    b.calls = fill ? 1 : 400;
    b.rounds = options.rounds;
    b.timing = options.plainOnly ? kTimingPlainOnly : options.separate ? kTimingSeparate : kTimingAlternate;
    if (options.hostEnv) {
      b.hostEnvSet = 1;
      b.hostEnv = *options.hostEnv;
    }
    b.instance = in.pointer();
    b.function = m.entry(fill ? kCallBack : kProcess);
    // A fill is started by a message to "Octaves", so its handle goes to the guest.
    b.message = in.message(m.Find("Octaves"));
    const char* outputs[2] = {fill ? "Float Out" : "Output", fill ? "Integer Out" : nullptr};
    for (int k = 0; k < 2 && outputs[k] != nullptr; ++k) {
      b.pluginOut[k] = in.handle(m.Find(outputs[k]));
      b.plain.out[k] = hostkit::HandleOfSlot(plainSlots[k]);
      Slot& slot = shared.slots[plainSlots[k]];
      // Resets the plain output slot; for a fill it also points it at one of the last two array
      // buffers.
      slot = {0.0f, fill ? hostkit::kArraySlot : hostkit::kOutputSlot, 0, 0};
      if (fill) slot.array = guest.header().arrays + (kArrayBuffers - 2 + k) * kArrayStride;
    }
    // Cleared and rebuilt for each row, so every row runs on its own seed's table.
    std::memset(table, 0, sizeof *table);
    vek::BuildRandomTable(*table, vek::SeedFromParameter(w.settings[benchkit::kSeed]));
    b.table = GuestImage::AddressOf(table);

    shared.command = kCommandBench;
    const double s0 = Seconds();
    const uint64_t t0 = __rdtsc();
    guest.Run({m.name().c_str(), m.image().base(), fill ? "CallBack (bench)" : "Process (bench)", nullptr});
    // TSC and monotonic clock cover the same span of every run, so their sums give one rate below:
    // 2e9 ticks over 1 s is 0.5 ns per tick.
    ticks += static_cast<double>(__rdtsc() - t0);
    seconds += Seconds() - s0;
    rows.push_back({&w, b.pluginTicks, b.plainTicks, b.calls, b.compared, b.differing});
    for (const std::string& p : in.problems()) err << "release_runner: " << m.name() << ": " << p << "\n";
    // Marks the plain slots unknown again, so a later use of their handles is misuse until the
    // next row sets them.
    for (uint32_t s : plainSlots) shared.slots[s].kind = hostkit::kUnknownSlot;
  }
  // The TSC's rate, from the whole run against the monotonic clock.
  const double nsPerTick = seconds * 1e9 / ticks;
  for (const Row& r : rows) {
    // Ticks per call times the rate: 400 calls taking 80000 ticks at 0.5 ns per tick gives 100 ns.
    const double plugin = static_cast<double>(r.plugin) / static_cast<double>(r.calls) * nsPerTick;
    const double plain = static_cast<double>(r.plain) / static_cast<double>(r.calls) * nsPerTick;
    if (options.plainOnly) {
      std::snprintf(line, sizeof line, "%-54s %12s %9.1f ns %8s\n", WorkloadLabel(*r.w).c_str(), "-", plain, "-");
      out << line;
      continue;
    }
    // The ratio is plain over plug-in, so above 1 means the plug-in was faster.
    std::snprintf(line, sizeof line, "%-54s %9.1f ns %9.1f ns %7.2fx%s\n", WorkloadLabel(*r.w).c_str(), plugin, plain, plain / plugin,
                  r.differing == 0 ? "" : "  BITS DIFFER");
    out << line;
    // Nothing compared fails too, so a row that checked no values cannot pass; plain-only rows
    // skip this check through the continue above.
    if (r.differing != 0 || r.compared == 0) {
      err << "release_runner: " << WorkloadLabel(*r.w) << ": " << r.differing << " of " << r.compared
          << " values differ between the plug-in and the plain code\n";
      ok = false;
    }
  }
  return ok;
}

}  // namespace runner
