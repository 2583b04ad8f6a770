#pragma once
// Text put into XML (the plot's SVG, validate's JUnit report), in element text or attribute values.
#include <string>

namespace usrhost {

// & < > " ' as entities; tab, line feed and carriage return as character references, so that an
// attribute value keeps them; every other control character, which XML 1.0 cannot hold, as '?'; a
// byte of no well-formed UTF-8 sequence, and U+FFFE and U+FFFF, as U+FFFD.
std::string XmlEscaped(const std::string& text);

}  // namespace usrhost
