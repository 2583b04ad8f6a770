#pragma once
// What usrhost says when its command line does not parse: one line in the tool's own words for
// each kind of failure CLI11 reports (an unknown option or argument, a repeated option, a missing
// argument, a bad value), ending with where to read more.
#include <string>

#include <CLI/CLI.hpp>

namespace usrhost {

std::string ParseFailureText(const CLI::App& app, const CLI::Error& error);

}  // namespace usrhost
