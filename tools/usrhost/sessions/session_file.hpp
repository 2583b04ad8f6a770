#pragma once
// A session file read (- is standard input, Unicode paths on every system) and parsed.
#include <string>
#include <vector>

#include "tools/usrhost/sessions/session_text.hpp"

namespace usrhost {

bool ReadSessionFile(const std::string& path, std::vector<Action>& actions, std::string& error,
                     std::vector<std::string>* lines = nullptr, const ModuleDescription* module = nullptr);

}  // namespace usrhost
