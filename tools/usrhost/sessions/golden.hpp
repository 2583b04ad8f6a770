#pragma once
// Golden outputs: the exact bits a module produced for a set of sessions, recorded once and
// replayed against any build of it, on any platform.
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/usrhost/sessions/drive.hpp"
#include "tools/usrhost/sessions/golden_text.hpp"
#include "tools/usrhost/sessions/names.hpp"

namespace usrhost {

struct GoldenSession {
  std::string name;
  std::vector<std::string> actions;  // session lines: set N=V, press N, cycle K, dump
  std::vector<std::string> origins;  // where each was written ("a.session:3"), for messages
};

// Runs each session in a fresh instance and writes what every dump held, bit for bit.
bool RecordGolden(const PluginLibrary& library, const ModuleDescription& module,
                  const std::vector<GoldenSession>& sessions, std::ostream& out, std::string& error,
                  FailureKind* kind = nullptr);

// A golden file read once (it may be standard input) and checked against its module.
struct GoldenFile {
  std::string name;  // for messages: the path, or "standard input"
  nlohmann::json doc;
};
// Reads a golden file (- is standard input) and checks it before anything runs: its shape, that
// it is of this module, that every dump names every output of the module and nothing else, and
// that it holds values to compare. Errors name the file, and the session, dump and output.
bool ReadGolden(const std::string& path, const ModuleDescription& module, GoldenFile& golden, std::string& error);

// Replays a golden file; on the first difference says where in `report`, and returns false. When
// it cannot compare (misuse) `error` says why and `kind` which.
bool CompareGolden(const PluginLibrary& library, const ModuleDescription& module, const GoldenFile& golden,
                   std::ostream& report, std::string& error, FailureKind* kind = nullptr);

// A session file's lines (- is standard input), named after the file.
bool LoadGoldenSession(const std::string& path, const ModuleDescription& module, GoldenSession& session,
                       std::string& error);

}  // namespace usrhost
