// The GoogleTest skip helper decides as scripts/skip.sh does (tests/skip_helper_test.sh).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/skip.hpp"

namespace vektest {
namespace {

// With either branch an empty value makes Get return "" and gives ReadRequire no names, so
// restoring "" acts as unset here.
void SetEnv(const char* name, const std::string& value) {
#if defined(_WIN32)
  _putenv((std::string(name) + "=" + value).c_str());  // "NAME=" removes it, as an empty value does here
#else
  setenv(name, value.c_str(), 1);
#endif
}

// Unset and empty both map to "", so TearDown puts back an unset variable as empty.
std::string Get(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Sets VEK_REQUIRE and VEK_SKIP_LOG for one decision, and puts them back.
class SkipDecisionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_[0] = Get("VEK_REQUIRE");
    saved_[1] = Get("VEK_SKIP_LOG");
    // Removing any stale log before pointing VEK_SKIP_LOG at it means Log() sees only this test's
    // appends.
    log_ = ::testing::TempDir() + "vek_skip_test.log";
    std::remove(log_.c_str());
    SetEnv("VEK_SKIP_LOG", log_);
  }
  void TearDown() override {
    SetEnv("VEK_REQUIRE", saved_[0]);
    SetEnv("VEK_SKIP_LOG", saved_[1]);
    std::remove(log_.c_str());
  }
  // A log never created reads as "", which the failure cases rely on.
  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string saved_[2];
  std::string log_;
};

TEST_F(SkipDecisionTest, SkipsAndLogsOneLineUnlessRequired) {
  SetEnv("VEK_REQUIRE", "cpu32, traps");
  // OneLine turns "\n" and "\t" into spaces and Trimmed drops the trailing ones, giving "no AVX
  // here"; " traps" in VEK_REQUIRE is trimmed too.
  const SkipDecision avx = DecideSkip("avx", "no AVX\nhere\t ");
  EXPECT_FALSE(avx.required);
  EXPECT_EQ(avx.message, "SKIP (avx) SkipDecisionTest.SkipsAndLogsOneLineUnlessRequired: no AVX here");
  EXPECT_EQ(Log(), "avx\tSkipDecisionTest.SkipsAndLogsOneLineUnlessRequired\tno AVX here\n");

  // Required, so it fails and appends nothing to the log.
  const SkipDecision traps = DecideSkip("traps", "no trap");
  EXPECT_TRUE(traps.required);
  EXPECT_EQ(traps.message,
            "FAIL (traps) SkipDecisionTest.SkipsAndLogsOneLineUnlessRequired: required by VEK_REQUIRE but no trap");
  EXPECT_EQ(Log().find("traps"), std::string::npos) << "a failure is not a skip";

  SetEnv("VEK_REQUIRE", "all");
  EXPECT_TRUE(DecideSkip("avx", "no AVX").required);
  SetEnv("VEK_REQUIRE", "");
  EXPECT_FALSE(DecideSkip("traps", "no trap").required);
}

TEST_F(SkipDecisionTest, UnknownNamesFail) {
  SetEnv("VEK_REQUIRE", "cpu32,bogus");
  // The unknown name in VEK_REQUIRE fails even for a capability it does not name.
  const SkipDecision d = DecideSkip("avx", "no AVX");
  EXPECT_TRUE(d.required);
  EXPECT_NE(d.message.find("VEK_REQUIRE: no capability \"bogus\""), std::string::npos) << d.message;
  SetEnv("VEK_REQUIRE", "");
  // Expects "avx2" to be absent from the capability list, so it fails with nothing required.
  EXPECT_TRUE(DecideSkip("avx2", "a typo in a test").required);
  EXPECT_EQ(Log(), "");
}

}  // namespace
}  // namespace vektest
