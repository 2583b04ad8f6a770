#pragma once
// What the Vek modules do with a "Random Seed", for a warning before a run. The host sends a float,
// so a seed beyond 2^24 is rounded; the module truncates that to a signed 64-bit integer and keeps
// its low 32 bits (fractions cut off, negative and large values wrapped modulo 2^32, seed 0 from
// 2^63 up); and a seed whose 32-bit value ends in many zero bits gives a table of few distinct
// values (the generator's seeding multiplies by an odd number, which keeps trailing zero bits in
// every state word).
#include <string>

#include "tools/usrhost/standin/discovery.hpp"

namespace usrhost {

// The caption the Vek modules read their seed from.
constexpr const char* kSeedCaption = "Random Seed";
// From this many trailing zero bits of the seed on, the table is visibly poorer.
constexpr int kPoorSeedZeroBits = 24;

// Empty when `typed` is the seed the table is built from and a good one, else which seed it builds
// and why (and what to use instead).
std::string SeedWarning(const ParamDescription& param, double typed);

}  // namespace usrhost
