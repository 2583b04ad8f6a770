/*
 * Explains how a number typed for the seed parameter becomes the seed the modules use. It rounds
 * the value to float, as the host sends it, and converts it with the modules' own
 * SeedFromParameter. It then lists each reason the seed differs from the typed number. A seed
 * ending in many zero bits gets a further note even when it arrives exactly.
 */
#include "tools/usrhost/vek/vek_seed.hpp"

#include <cmath>
#include <cstdint>

#include "noise/random_table.hpp"
#include "tools/usrhost/sessions/number_text.hpp"

namespace usrhost {
namespace {

constexpr double kTwoTo32 = 4294967296.0;
constexpr double kTwoTo63 = 9223372036854775808.0;

// Why the module's seed is not the number typed; empty when it is.
std::string Differences(double typed, double arrives, uint32_t seed) {
  if (typed == static_cast<double>(seed)) return "";
  if (std::isnan(typed)) return "NaN gives seed 0";
  std::string why;
  const auto add = [&why](const std::string& s) { why += (why.empty() ? "" : "; ") + s; };
  if (std::isinf(arrives) && std::isfinite(typed)) {
    add("it overflows single precision, so the host sends " + NumberText(arrives));
  } else if (std::isfinite(typed) && std::fabs(typed) < kTwoTo63 && std::trunc(arrives) != std::trunc(typed)) {
    add("the host sends a float, so it arrives as " + NumberText(arrives));
  }
  // Negated so that an infinite arriving value also takes this branch.
  if (!(std::fabs(arrives) < kTwoTo63)) {
    add("too large: the module truncates it to a signed 64-bit integer, and from 2^63 up that gives seed 0");
    return why;
  }
  const double whole = std::trunc(arrives);
  if (whole != arrives) add("fractions are cut off");
  // Example: typed -1 arrives as -1 and is whole, so the wrap is the only reason added.
  if (whole < 0 || whole >= kTwoTo32) add("wrapped modulo 2^32 (the module keeps the low 32 bits)");
  return why;
}

}  // namespace

std::string SeedWarning(const ParamDescription& p, double typed) {
  if (p.caption != kSeedCaption) return "";
  const double arrives = static_cast<double>(static_cast<float>(typed));
  // The conversion the modules make, so that the seed said is the seed used.
  const uint32_t seed = vek::SeedFromParameter(arrives);
  const std::string why = Differences(typed, arrives, seed);
  std::string text = "\"" + p.caption + "\" = " + NumberText(typed) +
                     (why.empty() ? "" : " builds the table of seed " + std::to_string(seed) + ": " + why);
  int zeros = 0;
  // Counts the seed's trailing zero bits: 4096 = 2^12 gives 12, and the loop stops at 0, so seed 0
  // counts none.
  for (uint32_t s = seed; s != 0 && (s & 1u) == 0; s >>= 1) ++zeros;
  if (seed != 0 && zeros >= kPoorSeedZeroBits) {
    text += "; a seed that ends in " + std::to_string(zeros) +
            " zero bits gives a table of few distinct values (see the guide; seeds from 0 to 16777215 "
            "arrive exactly and give full tables)";
  } else if (why.empty()) {
    // An exact seed without enough trailing zeros needs no warning.
    return "";
  }
  return text;
}

}  // namespace usrhost
