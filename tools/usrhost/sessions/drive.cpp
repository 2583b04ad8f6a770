/*
 * Captures an instance's outputs and drives the instance through actions and an optional sweep.
 * `Snapshot` copies every scalar and array output, and `DumpOf` turns a snapshot into 32-bit words
 * keyed by caption. `Drive` replays the actions first, and each dump action appends a numbered
 * snapshot. A sweep then sets the value, processes once and snapshots at each step. Without a
 * sweep or any dump, it appends one "end" snapshot.
 */
#include "tools/usrhost/sessions/drive.hpp"

#include <cmath>

#include "tools/usrhost/sessions/float_text.hpp"
#include "tools/usrhost/standin/float_bits.hpp"

namespace usrhost {
Outputs Snapshot(const Instance& instance, std::string label) {
  Outputs o;
  o.label = std::move(label);
  for (const ParamDescription& p : instance.module().params) {
    if (!p.IsOutput()) continue;
    if (p.IsArray()) {
      o.arrays.emplace_back(p.index, instance.array(p.index));
    } else {
      o.values.emplace_back(p.index, instance.value(p.index));
    }
  }
  return o;
}

Dump DumpOf(const ModuleDescription& module, const Outputs& outputs) {
  Dump d;
  // A scalar becomes a one-word vector; an array becomes one word per element, in order.
  for (const auto& [index, v] : outputs.values) d[module.params[static_cast<size_t>(index)].caption] = {FloatBits(v)};
  for (const auto& [index, a] : outputs.arrays) {
    std::vector<uint32_t>& bits = d[module.params[static_cast<size_t>(index)].caption];
    for (float f : a) bits.push_back(FloatBits(f));
  }
  return d;
}

bool Drive(Instance& instance, const std::vector<Action>& actions, const std::optional<Sweep>& sweep,
           std::vector<Outputs>& snapshots, std::string& error) {
  bool dumped = false;
  InstanceTarget<Instance> target(instance);
  const auto dump = [&] {
    // Labels count the snapshots already taken, so the first dump is "dump 1".
    snapshots.push_back(Snapshot(instance, "dump " + std::to_string(snapshots.size() + 1)));
    dumped = true;
  };
  if (!Replay(instance.module(), target, actions, dump, error)) return false;
  if (sweep) {
    const int32_t index = instance.module().Find(sweep->target);
    if (index < 0) {
      error = "no parameter \"" + sweep->target + "\" in \"" + instance.module().name + "\"";
      return false;
    }
    // From 0 to 1 by 0.25 gives steps = 4, so five values are run. The 1e-9 keeps a quotient such
    // as 3.9999999999 from losing the last step. A `to` below `from` gives a negative count and
    // runs nothing.
    const long steps = static_cast<long>(std::floor((sweep->to - sweep->from) / sweep->step + 1e-9));
    for (long i = 0; i <= steps; ++i) {
      // Each value is computed from its index rather than by repeated addition, so error does not
      // accumulate; only the final float rounding applies.
      const float v = static_cast<float>(sweep->from + static_cast<double>(i) * sweep->step);
      instance.Set(index, v);
      instance.Process();
      snapshots.push_back(Snapshot(instance, FloatText(v)));
      snapshots.back().swept = std::make_pair(sweep->target, v);
    }
  } else if (!dumped) {
    snapshots.push_back(Snapshot(instance, "end"));
  }
  return true;
}

}  // namespace usrhost
