/*
 * Checks byte strings against UTF-8 and cleans them. Utf8SequenceLength judges one position, and
 * each other function walks a string with it, passing a good sequence whole and a bad start by one
 * byte. ValidUtf8 stops at the first failure, Utf8Replaced writes U+FFFD for each failing byte,
 * and Printable escapes those bytes and control characters as \xHH.
 */
#include "tools/usrhost/sessions/utf8_text.hpp"

#include <cstdio>

namespace usrhost {

size_t Utf8SequenceLength(const std::string& text, size_t at) {
  if (at >= text.size()) return 0;
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) return 1;
  // The range the second byte must fall in is what rules out overlong forms, surrogates and
  // values beyond U+10FFFF.
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  // Lead bytes 0xC0, 0xC1 and 0xF5 upward reach the final branch. Example: E0 80 80 fails because
  // 0x80 is below the low of 0xA0, and ED A0 80 fails because 0xA0 exceeds the high of 0x9F.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the string counts as no sequence at all.
  if (at + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char b = static_cast<unsigned char>(text[at + k]);
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

bool ValidUtf8(const std::string& text) {
  for (size_t i = 0, n; i < text.size(); i += n) {
    if ((n = Utf8SequenceLength(text, i)) == 0) return false;
  }
  return true;
}

std::string Utf8Replaced(const std::string& text) {
  std::string r;
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceLength(text, i);
    r += n == 0 ? std::string(kUtf8Replacement) : text.substr(i, n);
    // A cut-short E2 82 at the end yields two U+FFFD: E2 fails the length check, then 82 is a
    // stray continuation byte.
    i += n == 0 ? 1 : n;
  }
  return r;
}

std::string Printable(const std::string& text) {
  std::string r;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = Utf8SequenceLength(text, i), step = n == 0 ? 1 : n;
    // C0 and C1 controls (U+0080 to U+009F too) would steer a terminal.
    const bool control = c < 0x20 || c == 0x7F || (c == 0xC2 && n == 2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    if (n != 0 && !control) {
      r.append(text, i, n);
    } else {
      // Every byte of the step is escaped, so C2 85 (U+0085) prints as \xC2\x85 and a lone FF as
      // \xFF.
      for (size_t k = 0; k < step; ++k) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[i + k]));
        r += hex;
      }
    }
    i += step;
  }
  return r;
}

}  // namespace usrhost
