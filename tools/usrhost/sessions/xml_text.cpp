/*
 * Makes text fit for XML element text or attribute values in one pass. Multi-byte sequences are
 * copied whole, and bytes that start no sequence are replaced. ASCII characters are escaped or
 * replaced one at a time.
 */
#include "tools/usrhost/sessions/xml_text.hpp"

#include "tools/usrhost/sessions/utf8_text.hpp"

namespace usrhost {

std::string XmlEscaped(const std::string& text) {
  std::string r;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const size_t n = Utf8SequenceLength(text, i);
    if (n == 0) {
      r += kUtf8Replacement;
      ++i;
      continue;
    }
    if (n > 1) {
      // U+FFFE and U+FFFF are well-formed UTF-8 but no XML character.
      const bool nonCharacter = n == 3 && text.compare(i, 2, "\xEF\xBF") == 0 && static_cast<unsigned char>(text[i + 2]) >= 0xBE;
      r += nonCharacter ? std::string(kUtf8Replacement) : text.substr(i, n);
      i += n;
      continue;
    }
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\'': r += "&apos;"; break;
      case '\t': r += "&#9;"; break;
      case '\n': r += "&#10;"; break;
      case '\r': r += "&#13;"; break;
      // Only single bytes below 0x80 reach this switch, so the signed char comparisons are exact.
      default: r += static_cast<unsigned char>(c) < 0x20 || c == '\x7f' ? '?' : c;
    }
    ++i;
  }
  return r;
}

}  // namespace usrhost
