/*
 * Reads a session file's whole text, naming it "session file" in read errors. It then parses the
 * text with the file's label as NAME in "NAME:LINE: why" messages.
 */
#include "tools/usrhost/sessions/session_file.hpp"

#include "tools/usrhost/standin/text_io.hpp"

namespace usrhost {

bool ReadSessionFile(const std::string& path, std::vector<Action>& actions, std::string& error,
                     std::vector<std::string>* lines, const ModuleDescription* module) {
  std::string text;
  if (!ReadTextFile(path, "session file", text, error)) return false;
  return ParseSessionText(text, FileLabel(path), actions, error, lines, module);
}

}  // namespace usrhost
