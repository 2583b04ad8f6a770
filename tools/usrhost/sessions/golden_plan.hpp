#pragma once
// A golden file made ready to replay against one module, the same for usrhost compare and the
// release runner's check: every check that needs no instance done before anything runs.
#include <string>
#include <vector>

#include "tools/hostkit/declaration.hpp"
#include "tools/usrhost/sessions/replay.hpp"
#include "tools/usrhost/sessions/session_line.hpp"

namespace usrhost {

struct GoldenSessionPlan {
  std::string name;              // as the file names it, else "session N"
  std::vector<Action> actions;   // parsed and checked against the module
  std::vector<Dump> dumps;       // the bits the file holds
};

struct GoldenPlan {
  std::string file;  // for messages: the path, or "standard input"
  std::vector<GoldenSessionPlan> sessions;
  size_t values = 0;
};

// Checks a golden file's text against `module`: its shape, that it is of this module, that every
// dump names every output of the module (a single value or an array, as declared) and nothing
// else, that it holds values to compare, and every session's lines (a List set by its choice's
// text too) parsed and checked against the module as usrhost run checks them. Errors name the
// file and the place: "g.json: a.session, dump 2, \"Output\": missing; ...".
bool PlanGolden(const std::string& text, const std::string& file, const hostkit::ModuleDescription& module,
                GoldenPlan& plan, std::string& error);

}  // namespace usrhost
