#pragma once
// Bytes that claim to be UTF-8 (file names, titles, a module's texts, files users edit), made safe
// for what reads them next: a parser of XML or JSON, or a person at a terminal.
#include <cstddef>
#include <string>

namespace usrhost {

// U+FFFD REPLACEMENT CHARACTER, in UTF-8: what stands for bytes that are no character.
inline constexpr char kUtf8Replacement[] = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `at` (1 to 4), or 0 where none starts: a stray
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF, or cut short.
size_t Utf8SequenceLength(const std::string& text, size_t at);
bool ValidUtf8(const std::string& text);
// Each byte that starts no well-formed sequence becomes U+FFFD, as the JSON reports do it.
std::string Utf8Replaced(const std::string& text);
// Text for a one-line message: control characters (C1 too) and bytes of no well-formed sequence
// as \xHH.
std::string Printable(const std::string& text);

}  // namespace usrhost
