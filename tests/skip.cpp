#include "tests/skip.hpp"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace vektest {
namespace {

// VEK_CAPABILITIES comes from scripts/capabilities.txt, through the build.
bool Known(const std::string& name) {
  std::istringstream all(VEK_CAPABILITIES);
  for (std::string known; std::getline(all, known, ',');) {
    if (known == name) return true;
  }
  return false;
}

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Returns the first name VEK_REQUIRE gives that is no capability, empty if none; sets `required`
// where it names `capability` or all.
std::string ReadRequire(const std::string& capability, bool& required) {
  required = false;
  const char* env = std::getenv("VEK_REQUIRE");
  std::istringstream names(env ? env : "");
  for (std::string name; std::getline(names, name, ',');) {
    name = Trimmed(name);
    if (name.empty()) continue;
    if (name != "all" && !Known(name)) return name;
    if (name == "all" || name == capability) required = true;
  }
  return "";
}

// One line whatever the reason holds.
std::string OneLine(std::string s) {
  for (char& c : s) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return s;
}

void AppendToLog(const std::string& line) {
  const char* log = std::getenv("VEK_SKIP_LOG");
  if (log == nullptr || *log == '\0') return;
  std::string path = log;
#if defined(_WIN32)
  // Under wine the log is a Unix path; wine's drive Z: is the Unix root.
  if (path[0] == '/') path = "Z:" + path;
#endif
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::fputs(line.c_str(), f);
    std::fclose(f);
  }
}

}  // namespace

SkipDecision DecideSkip(const std::string& capability, const std::string& reason) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "?";
  const std::string why = Trimmed(OneLine(reason));
  const std::string tag = "(" + capability + ") " + test + ": ";
  if (!Known(capability)) return {true, "FAIL " + tag + "no such capability in scripts/capabilities.txt"};
  bool required = false;
  const std::string unknown = ReadRequire(capability, required);
  if (!unknown.empty()) return {true, "FAIL " + tag + "VEK_REQUIRE: no capability \"" + unknown + "\""};
  if (required) return {true, "FAIL " + tag + "required by VEK_REQUIRE but " + why};
  AppendToLog(capability + "\t" + test + "\t" + why + "\n");
  return {false, "SKIP " + tag + why};
}

}  // namespace vektest
