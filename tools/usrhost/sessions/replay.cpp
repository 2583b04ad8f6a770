/*
 * Drives a SessionTarget through parsed actions and compares the float bits of two runs' dumps.
 * Replay resolves each set or press name against the module before touching the target, so a bad
 * name stops the run at that action; values are captured by the caller's dump callback.
 * FirstDifference then walks the expected dumps caption by caption and element by element, and
 * reports the first mismatch in words.
 */
#include "tools/usrhost/sessions/replay.hpp"

#include "tools/usrhost/sessions/float_text.hpp"
#include "tools/usrhost/standin/float_bits.hpp"

namespace usrhost {
namespace {

// Gives a value both readable and exact, e.g. bits 0x3f000000 read "0.5 (0x3f000000)".
std::string BitsText(uint32_t bits) { return FloatText(FloatFromBits(bits)) + " (" + HexWord(bits) + ")"; }

}  // namespace

bool Replay(const hostkit::ModuleDescription& module, SessionTarget& target, const std::vector<Action>& actions,
            const std::function<void()>& dump, std::string& error) {
  for (const Action& a : actions) {
    switch (a.kind) {
      case Action::kSet:
      case Action::kPress: {
        const int32_t param = module.Find(a.target);
        // Actions before this one have already reached the target. The message starts with the
        // action's origin when it has one, e.g. "a.session:3: no parameter ...".
        if (param < 0) {
          error = (a.origin.empty() ? "" : a.origin + ": ") + "no parameter \"" + a.target + "\" in \"" + module.name + "\"";
          return false;
        }
        if (a.kind == Action::kSet) {
          target.Set(param, a.value);
        } else {
          target.Notify(param);
        }
        break;
      }
      case Action::kCycle:
        // A count of 0 runs no cycle.
        for (int i = 0; i < a.count; ++i) target.Process();
        break;
      case Action::kDump:
        dump();
        break;
    }
  }
  return true;
}

std::string FirstDifference(const hostkit::ModuleDescription& module, const std::vector<Dump>& got,
                            const std::vector<Dump>& want) {
  if (got.size() != want.size()) return std::to_string(got.size()) + " dumps, expected " + std::to_string(want.size());
  for (size_t d = 0; d < want.size(); ++d) {
    // Only captions in `want` are looked up. Dumps are numbered from 1 and elements from 0 in the
    // message.
    for (const auto& [caption, bits] : want[d]) {
      const std::string where = "dump " + std::to_string(d + 1) + ", \"" + caption + "\"";
      const auto it = got[d].find(caption);
      if (it == got[d].end()) return where + ": not in the output";
      const std::vector<uint32_t>& have = it->second;
      if (have.size() != bits.size()) {
        return where + ": " + std::to_string(have.size()) + " values, expected " + std::to_string(bits.size());
      }
      for (size_t e = 0; e < bits.size(); ++e) {
        if (have[e] == bits[e]) continue;
        const int32_t param = module.Find(caption);
        // The element index is named only for an array parameter, so a single output reads "dump
        // 1, "Gain": expected ...".
        const bool array = param >= 0 && module.params[static_cast<size_t>(param)].IsArray();
        return where + (array ? " element " + std::to_string(e) : "") + ": expected " +
               BitsText(bits[e]) + ", got " + BitsText(have[e]);
      }
    }
  }
  return "";
}

size_t ValueCount(const Dump& dump) {
  size_t n = 0;
  for (const auto& [caption, bits] : dump) n += bits.size();
  return n;
}

}  // namespace usrhost
