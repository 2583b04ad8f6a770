// The one way a GoogleTest case says that it could not prove something on this machine, naming
// the capability it lacks (scripts/capabilities.txt) and why; scripts/skip.sh is its twin for the
// shell. Where VEK_REQUIRE (all, or a comma list of capabilities) requires the capability, the
// skip is a failure instead: "required by VEK_REQUIRE but REASON".
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vektest {

struct SkipDecision {
  bool required;        // fail instead of skipping
  std::string message;  // the one line to print
};

// Decides for the running test, and appends a skip to the file VEK_SKIP_LOG names, if any.
SkipDecision DecideSkip(const std::string& capability, const std::string& reason);

}  // namespace vektest

// The whole test is skipped: VEK_SKIP("avx", "this CPU has no AVX");
#define VEK_SKIP(capability, reason)                                     \
  do {                                                                   \
    const ::vektest::SkipDecision vek_skip_ = ::vektest::DecideSkip(capability, reason); \
    if (vek_skip_.required) GTEST_FAIL() << vek_skip_.message;          \
    GTEST_SKIP() << vek_skip_.message;                                   \
  } while (0)

// A part of the test is left out and the rest runs on.
#define VEK_SKIP_PART(capability, reason)                                \
  do {                                                                   \
    const ::vektest::SkipDecision vek_skip_ = ::vektest::DecideSkip(capability, reason); \
    if (vek_skip_.required) {                                            \
      ADD_FAILURE() << vek_skip_.message;                                \
    } else {                                                             \
      std::printf("%s\n", vek_skip_.message.c_str());                    \
    }                                                                    \
  } while (0)
