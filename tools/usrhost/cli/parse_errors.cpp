#include "tools/usrhost/cli/parse_errors.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "tools/usrhost/cli/cli_support.hpp"

namespace usrhost {
namespace {

// The options a command knows, as typed: "--format", "-f".
std::vector<std::string> OptionNames(const CLI::App& command, bool longOnly = false) {
  std::vector<std::string> names;
  for (const CLI::Option* o : command.get_options()) {
    for (const std::string& n : o->get_lnames()) names.push_back("--" + n);
    if (longOnly) continue;
    for (const std::string& n : o->get_snames()) names.push_back("-" + n);
  }
  return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "FILE, the .usr file" or "-o/--output, the SVG file to write; ...".
std::string Described(const CLI::Option& o) {
  std::string name;
  if (o.get_positional()) {
    for (char c : o.get_name()) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  } else {
    for (const std::string& n : o.get_snames()) name += "-" + n + "/";
    for (const std::string& n : o.get_lnames()) name += "--" + n + "/";
    name.pop_back();
  }
  return o.get_description().empty() ? name : name + ", " + o.get_description();
}

// An option or argument the command does not take, said with what the user may have meant.
std::string Unexpected(const CLI::App& root, const CLI::App& command, const std::vector<std::string>& extras) {
  const bool top = &command == &root;
  const std::string who = top ? "usrhost" : command.get_name();
  const std::string& first = extras.front();
  if (first.size() < 2 || first[0] != '-') {
    return who + " takes no argument \"" + first + "\"" + (extras.size() > 1 ? " (nor what follows it)" : "");
  }
  const std::string name = first.substr(0, first.find('='));
  if (!top && Has(OptionNames(root), name)) return name + " is usrhost's own option, given before any command: usrhost " + name;
  std::vector<std::string> others;
  for (const CLI::App* other : root.get_subcommands([](const CLI::App*) { return true; })) {
    if (other != &command && Has(OptionNames(*other), name)) others.push_back(other->get_name());
  }
  std::string owners;
  for (size_t i = 0; i < others.size(); ++i) owners += (i == 0 ? "" : i + 1 == others.size() ? " and " : ", ") + others[i];
  // A short option differs from every other by one letter: no suggestion among them means anything.
  const std::string hint = name.rfind("--", 0) == 0 ? DidYouMean(name, OptionNames(command, true)) : "";
  return "no option " + name + " for " + who + (hint.empty() && !owners.empty() ? "; " + owners + " take it" : hint);
}

}  // namespace

std::string ParseFailureText(const CLI::App& app, const CLI::Error& e) {
  const CLI::App* command = &app;
  for (const CLI::App* c : app.get_subcommands()) command = c;
  const std::string help = command == &app ? " (see usrhost --help)" : " (see usrhost " + command->get_name() + " --help)";
  // Something typed that does not belong here explains a missing argument too, so it comes first.
  const std::vector<std::string> extras = command->remaining();
  if (!extras.empty()) return Unexpected(app, *command, extras) + help;
  const std::string kind = e.get_name();
  if (kind == "RequiredError") {
    for (const CLI::Option* o : command->get_options()) {
      if (o->get_required() && o->count() == 0) return command->get_name() + " needs " + Described(*o) + help;
    }
    if (command == &app) {
      std::string names;
      for (const CLI::App* c : app.get_subcommands([](const CLI::App*) { return true; })) {
        names += (names.empty() ? "" : ", ") + c->get_name();
      }
      return "usrhost needs a command: " + names + help;
    }
  }
  if (kind == "ArgumentMismatch") {
    for (const CLI::Option* o : command->get_options()) {
      const size_t given = o->results().size();
      const int most = o->get_items_expected_max();
      if (!o->get_positional() && most > 0 && given > static_cast<size_t>(most)) {
        return o->get_name() + " is given " + std::to_string(given) + " times; it takes one value" + help;
      }
    }
    // An option at the end without its value; CLI11 names it first in its message.
    const std::string what = e.what();
    const std::string name = what.substr(0, what.find(':'));
    if (Has(OptionNames(*command), name)) return name + " needs a value" + help;
  }
  // A value refused by its option's check reads "--NAME: why" already (see option_values.hpp).
  return std::string(e.what()) + help;
}

}  // namespace usrhost
