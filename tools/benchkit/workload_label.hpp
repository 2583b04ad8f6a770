#pragma once
// A workload's name as every benchmark prints it (hosted code only).
#include <string>

#include "tools/benchkit/workloads.hpp"

namespace benchkit {

inline std::string WorkloadLabel(const BenchWorkload& w) {
  if (w.entry != kFill) return w.label;
  return "array fill " + std::to_string(static_cast<int32_t>(w.settings[kArraySize])) + " " + w.label;
}

}  // namespace benchkit
