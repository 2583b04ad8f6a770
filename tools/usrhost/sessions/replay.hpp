#pragma once
// One replay of session actions and one comparison of what it dumped, for every program that
// plays them: usrhost (run, record, compare, validate) and the release runner (check). Needs no
// module library: a host drives its own instances through SessionTarget.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/hostkit/declaration.hpp"
#include "tools/usrhost/sessions/session_line.hpp"

namespace usrhost {

// What one dump holds: each output's float bits by caption, an array's elements in order.
using Dump = std::map<std::string, std::vector<uint32_t>>;

// A started module instance as a replay drives it, parameters by index.
class SessionTarget {
 public:
  virtual ~SessionTarget() = default;
  virtual void Set(int32_t param, float value) = 0;  // stores the value, then tells the module
  virtual void Notify(int32_t param) = 0;            // a press
  virtual void Process() = 0;                        // one processing cycle
};

// Any host's instance (Set, Notify and Process of its own) as a SessionTarget.
template <class HostInstance>
class InstanceTarget : public SessionTarget {
 public:
  explicit InstanceTarget(HostInstance& in) : in_(in) {}
  void Set(int32_t param, float value) override { in_.Set(param, value); }
  void Notify(int32_t param) override { in_.Notify(param); }
  void Process() override { in_.Process(); }

 private:
  HostInstance& in_;
};

// Runs the actions on `target` in order, calling `dump` at each dump. Targets are captions or
// indexes of `module` (as CheckActions leaves them); one that names nothing makes it return false
// with "ORIGIN: why".
bool Replay(const hostkit::ModuleDescription& module, SessionTarget& target, const std::vector<Action>& actions,
            const std::function<void()>& dump, std::string& error);

// Where two replays first differ, in words ("dump 2, \"Float Out\" element 5: expected 0.5
// (0x3f000000), got 0.25 (0x3e800000)"); empty when every dump holds the same bits.
std::string FirstDifference(const hostkit::ModuleDescription& module, const std::vector<Dump>& got,
                            const std::vector<Dump>& want);
// How many values a dump holds: one per single output, one per array element.
size_t ValueCount(const Dump& dump);

}  // namespace usrhost
