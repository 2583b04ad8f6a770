// The host stand-in itself: it must report every misuse of its services, not absorb it.
#include <optional>
#include <string>

#include "modules/random/random_module.hpp"
#include "modules/random_array/random_array_module.hpp"
#include "plugin_fixture.hpp"
#include "tools/usrhost/sessions/drive.hpp"
#include "tools/usrhost/sessions/names.hpp"
#include "tools/usrhost/sessions/number_text.hpp"

namespace vektest {
namespace {

TEST(HostStandIn, ReportsMisuseOfServices) {
  usrhost::Instance in(ArrayLib().library, ArrayLib().module);
  const HostServices& s = *usrhost::HostServiceTable();
  usrhost::TakeUnattributedMisuse();

  using vek::kArrayScale;
  using vek::kArraySeed;
  using vek::kFloatOut;
  s.GetValue(0x12345678);
  s.SetValue(in.handle(kFloatOut) + 1, 1.0f);
  reinterpret_cast<void (*)()>(s.otherEntries0[3])();
  const auto foreign = usrhost::TakeUnattributedMisuse();
  ASSERT_EQ(foreign.size(), 3u);
  EXPECT_NE(foreign[0].find("GetValue with unknown handle 0x12345678"), std::string::npos);
  EXPECT_NE(foreign[1].find("unknown handle"), std::string::npos);
  EXPECT_NE(foreign[2].find("offset 12"), std::string::npos);

  s.GetValue(in.handle(kFloatOut));                 // an output
  s.SetValue(in.handle(kArraySeed), 5.0f);           // an input
  s.SetArrayLength(in.handle(kFloatOut), -3);        // negative length
  s.SetArrayLength(in.handle(kArrayScale), 4);       // not an array
  s.SetArrayLength(in.handle(kFloatOut), 4);
  s.SetArrayElement(in.handle(kFloatOut), 4, 1.0f);  // one past the end
  s.SetArrayElement(in.handle(kFloatOut), -1, 1.0f);
  s.SetArrayElement(in.handle(kFloatOut), 3, 9.0f);  // fine
  EXPECT_EQ(in.misuse().size(), 6u);
  EXPECT_EQ(in.array(kFloatOut)[3], 9.0f);
  EXPECT_EQ(in.value(kArraySeed), 42.0f) << "a rejected SetValue must not change the stored value";
  EXPECT_TRUE(usrhost::TakeUnattributedMisuse().empty());
}

TEST(HostStandIn, StoresTheNewValueBeforeTheMessage) {
  Started in(RandomLib());
  in->set_tracing(true);
  in->Set(vek::kRandomSeed, 99.0f);
  ASSERT_FALSE(in->trace().empty());
  EXPECT_EQ(in->trace().front().op, usrhost::ServiceCall::kGetValue);
  EXPECT_EQ(in->trace().front().value, 99.0f);
}

TEST(HostStandIn, SessionLinesAndSweeps) {
  std::optional<usrhost::Action> a;
  std::string error;
  EXPECT_TRUE(usrhost::ParseSessionLine("  set Random Seed = 7 ", a, error));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->target, "Random Seed");
  EXPECT_EQ(a->value, 7.0f);
  EXPECT_TRUE(usrhost::ParseSessionLine("# a comment", a, error));
  EXPECT_FALSE(a);
  EXPECT_TRUE(usrhost::ParseSessionLine("cycle 3", a, error));
  EXPECT_EQ(a->count, 3);
  for (const char* bad : {"set Scale", "set Scale=abc", "cycle -1", "cycle 2.5", "jump", "press"}) {
    EXPECT_FALSE(usrhost::ParseSessionLine(bad, a, error)) << bad;
  }
  usrhost::Sweep sweep;
  EXPECT_TRUE(usrhost::ParseSweep("Input=0:10:0.01", sweep, error));
  EXPECT_EQ(sweep.step, 0.01);
  for (const char* bad : {"Input=0:10", "Input=0:10:0", "Input=5:1:1", "Input=0:1e9:1e-9", "Input=0:nan:1"}) {
    EXPECT_FALSE(usrhost::ParseSweep(bad, sweep, error)) << bad;
  }
}

// One rule for numbers: decimal with '.', an optional exponent; no hex, blanks or decimal comma;
// NaN and infinities only where asked for; nothing beyond double precision.
TEST(HostStandIn, NumbersFollowOneRule) {
  double v = 0;
  std::string why;
  for (const auto& [text, value] : std::vector<std::pair<const char*, double>>{
           {"-1.5", -1.5}, {".5", 0.5}, {"2e-3", 2e-3}, {"+7", 7}, {"010", 10}, {"1E2", 100}}) {
    EXPECT_TRUE(usrhost::ParseNumber(text, v, why)) << text << ": " << why;
    EXPECT_EQ(v, value) << text;
  }
  for (const char* bad : {"0x10", " 1", "1 ", "", "-", "1e", "e5", "1e400", "nan", "inf", "1,5", "infinity"}) {
    EXPECT_FALSE(usrhost::ParseNumber(bad, v, why)) << bad;
  }
  EXPECT_FALSE(usrhost::ParseNumber("0x10", v, why));
  EXPECT_NE(why.find("hex is not read"), std::string::npos) << why;
  EXPECT_FALSE(usrhost::ParseNumber("1,5", v, why));
  EXPECT_NE(why.find("the decimal mark is '.' (1.5)"), std::string::npos) << why;
  for (const char* word : {"nan", "NaN", "-inf", "Inf"}) {
    EXPECT_TRUE(usrhost::ParseNumber(word, v, why, usrhost::NonFinite::kAllowed)) << word;
  }
  EXPECT_EQ(usrhost::NumberText(1e9), "1000000000");
  EXPECT_EQ(usrhost::NumberText(0.1), "0.1");
  EXPECT_EQ(usrhost::NumberText(1e20), "1e+20");
}

// Trailing comments wherever a line is read; a '#' inside a word belongs to it.
TEST(HostStandIn, SessionLinesTakeTrailingComments) {
  std::optional<usrhost::Action> a;
  std::string error;
  ASSERT_TRUE(usrhost::ParseSessionLine("cycle 2   # two", a, error)) << error;
  EXPECT_EQ(a->count, 2);
  ASSERT_TRUE(usrhost::ParseSessionLine("set Osc#2=0.5\t# half", a, error)) << error;
  EXPECT_EQ(a->target, "Osc#2");
  EXPECT_EQ(a->value, 0.5f);
  ASSERT_TRUE(usrhost::ParseSessionLine("dump #", a, error)) << error;
  EXPECT_EQ(a->kind, usrhost::Action::kDump);
  EXPECT_EQ(usrhost::ActionText("  press Calculate Array # now "), "press Calculate Array");
  std::vector<usrhost::Action> actions;
  EXPECT_FALSE(usrhost::ParseSessionText("cycle # fine\nset Input # no value\n", "c.session", actions, error));
  EXPECT_EQ(error.rfind("c.session:2: set needs NAME=VALUE", 0), 0u) << error;
}

// What a host never sends is said plainly: a List value that is none of its choices, and a number
// that overflowed single precision on its way to the module.
TEST(HostStandIn, ValuesAHostNeverSendsAreSaidPlainly) {
  const usrhost::ModuleDescription& array = ArrayLib().module;
  const usrhost::ParamDescription& mode = array.params[vek::kMode];
  EXPECT_EQ(usrhost::ValueWarning(mode, 1.0f), "");
  EXPECT_EQ(usrhost::ValueWarning(mode, 5.0f),
            "\"Mode\" = 5 is not one of its choices: \"Automatic Update\" (0), \"Update on Click\" (1)");
  EXPECT_NE(usrhost::ValueWarning(mode, 0.5f), "");
  const usrhost::ParamDescription& input = RandomLib().module.params[vek::kInput];
  EXPECT_EQ(usrhost::ValueWarning(input, INFINITY, 1e39),
            "\"Input\" = 1e+39 overflows single precision (at most 3.4028235e+38), so the host sends inf");
  EXPECT_EQ(usrhost::ValueWarning(input, INFINITY), "\"Input\" = inf is not a finite number");
}

// A golden file's lines, as the stand-in and the release runner both read them: each action knows
// where it was written, and the first bad line is named by it.
TEST(HostStandIn, GoldenLinesNameTheirPlace) {
  std::vector<usrhost::Action> actions;
  std::string error;
  ASSERT_TRUE(usrhost::ParseSessionLines({"set Octaves=2.5", "# note", "press Calculate Array", "cycle 2", "dump"}, {},
                                         "g.json: a.session", actions, error, usrhost::ChoiceReader()))
      << error;
  ASSERT_EQ(actions.size(), 4u);
  EXPECT_EQ(actions[0].value, 2.5f);
  EXPECT_EQ(actions[1].kind, usrhost::Action::kPress);
  EXPECT_EQ(actions[1].origin, "g.json: a.session: action 3");
  EXPECT_EQ(actions[2].count, 2);
  EXPECT_FALSE(usrhost::ParseSessionLines({"dump", "cycle 1e12"}, {}, "g.json: a.session", actions, error,
                                          usrhost::ChoiceReader()));
  EXPECT_EQ(error.rfind("g.json: a.session: action 2: cycle takes a whole count", 0), 0u) << error;
  EXPECT_FALSE(usrhost::ParseSessionLines({"set Mode=Sometimes"}, {"a.session:7"}, "", actions, error,
                                          usrhost::ChoiceReader()));
  EXPECT_EQ(error.rfind("a.session:7: set needs NAME=NUMBER", 0), 0u) << error;
}

// A module whose entry points pop their own arguments (stdcall) is read and driven whole, and each
// entry point that moved the stack pointer is named once, with what it should have done.
TEST(HostStandIn, SurvivesAndNamesEntryPointsThatPopTheirArguments) {
  usrhost::PluginLibrary library;
  ASSERT_TRUE(library.Load("broken/broken_callee_pops.usr")) << library.error();
  const usrhost::ModuleDescription module = usrhost::Describe(library);
  EXPECT_EQ(module.name, "Broken");
  ASSERT_EQ(module.params.size(), 2u);
  EXPECT_EQ(module.params[1].caption, "Output");
  EXPECT_EQ(library.GetSDKVersion(), kSdkVersion) << "no arguments: nothing to pop";
  ASSERT_EQ(library.stackFaults().size(), 2u);
  EXPECT_EQ(library.stackFaults()[0], "GetModuleInfo popped 12 bytes of its own arguments (stdcall?); entry points "
                                      "are cdecl: the caller pops the arguments (declare the exports cdecl, not "
                                      "stdcall or WINAPI)");
  EXPECT_EQ(library.stackFaults()[1].rfind("GetParamInfo popped 12 bytes", 0), 0u) << library.stackFaults()[1];

  usrhost::Instance in(library, module);
  ASSERT_TRUE(in.Start());
  in.Set(0, 2.5f);
  in.Process();
  EXPECT_EQ(in.value(1), 2.5f) << "Process ran whole";
  const std::vector<std::string> misuse = usrhost::CountedMisuse(in.misuse());
  ASSERT_EQ(misuse.size(), 5u);  // Create, SetEventAddress (twice), InitModule, CallBack, Process
  EXPECT_EQ(misuse[0].rfind("Create popped 4 bytes", 0), 0u) << misuse[0];
  EXPECT_EQ(misuse[1].rfind("SetEventAddress popped 12 bytes of its own arguments (stdcall?); entry points are "
                            "cdecl", 0), 0u) << misuse[1];
  EXPECT_NE(misuse[1].find("(2 times)"), std::string::npos) << misuse[1];
  EXPECT_EQ(misuse[4].rfind("Process popped 4 bytes", 0), 0u) << misuse[4];
  EXPECT_EQ(library.stackFaults().size(), 7u) << "the instance's calls are noted in the library too";

  // A cdecl module moves nothing.
  Started good(RandomLib());
  good->Process();
  EXPECT_TRUE(RandomLib().library.stackFaults().empty()) << RandomLib().library.stackFaults().front();
}

}  // namespace
}  // namespace vektest
