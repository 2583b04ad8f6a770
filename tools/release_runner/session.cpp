/*
 * Replays sessions on a runner instance through usrhost's own replay, and builds one hostile
 * session for each settable scalar input. RunSession wraps the instance in an InstanceTarget so
 * that usrhost's replay code drives it, and it takes a snapshot on each dump action.
 * HostileSessions only builds the action lists; RunSession runs them later on a started instance.
 */
#include "tools/release_runner/session.hpp"

#include <cmath>

#include "tools/usrhost/sessions/hostile_values.hpp"

namespace runner {

bool RunSession(const Module& module, Instance& instance, const Session& session, std::vector<Dump>& dumps,
                std::string& error) {
  usrhost::InstanceTarget<Instance> target(instance);
  return usrhost::Replay(module.description(), target, session.actions, [&] { dumps.push_back(instance.Snapshot()); },
                         error);
}

// The compute button is the last button among the params, since each later button overwrites the
// pointer; with no button, the sessions only set, cycle and dump.
std::vector<Session> HostileSessions(const Module& module) {
  const hostkit::ParamDescription* compute = nullptr;
  for (const hostkit::ParamDescription& p : module.params()) {
    if (p.IsButton()) compute = &p;
  }
  std::vector<Session> sessions;
  for (const hostkit::ParamDescription& p : module.params()) {
    if (!p.IsSettableScalar()) continue;
    Session s{"hostile " + p.caption, {}};
    auto add = [&](usrhost::Action a) {
      // Origins are numbered from 1 in the order actions are added, e.g. the fourth action of
      // session "hostile X" is "hostile X: action 4", the origin that RunSession's error begins
      // with.
      a.origin = s.name + ": action " + std::to_string(s.actions.size() + 1);
      s.actions.push_back(std::move(a));
    };
    for (float v : usrhost::kHostileValues) {
      // Each hostile value gets four actions (three without a button), so each dump shows the
      // outputs after that value was set and processed.
      usrhost::Action set{usrhost::Action::kSet, p.caption, v, 1};
      set.typed = v;
      add(set);
      if (compute != nullptr) add({usrhost::Action::kPress, compute->caption, 0.0f, 1});
      add({usrhost::Action::kCycle, "", 0.0f, 1});
      add({usrhost::Action::kDump, "", 0.0f, 1});
    }
    sessions.push_back(std::move(s));
  }
  return sessions;
}

}  // namespace runner
