// The stand-in's small rules written once: display formats, choices text, XML text, UTF-8 made
// safe, golden files' parse errors, float bits.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/hostkit/declaration.hpp"
#include "tools/usrhost/standin/display_format.hpp"
#include "tools/usrhost/sessions/golden_text.hpp"
#include "tools/usrhost/sessions/utf8_text.hpp"
#include "tools/usrhost/sessions/xml_text.hpp"

namespace usrhost {
using hostkit::ParseChoices;
namespace {

TEST(SafeDoubleFormat, AcceptsOneConversionOfADouble) {
  for (const char* f : {"%f", "%.3f", "%F", "%e", "%E", "%g", "%G", "%a", "%A", "%lf", "%-+ #012.4e", "%5.0f Hz",
                        "100%% at %.1f", "%g%%", "%%%f%%", "%.10lf"}) {
    std::string why;
    EXPECT_TRUE(SafeDoubleFormat(f, why)) << f << ": " << why;
  }
}

TEST(SafeDoubleFormat, RefusesWhatIsNotExactlyOneDouble) {
  for (const char* f : {"", "plain", "%%", "%d", "%i", "%x", "%s", "%n", "%p", "%c", "%f %f", "%f%n", "%*f", "%.*f",
                        "%Lf", "%hf", "%llf", "%qf", "%zf", "%jf", "%", "%.3", "abc%", "%5", "%1$f",
                        "%0000000000001f", "%1234567890.1f"}) {
    std::string why;
    EXPECT_FALSE(SafeDoubleFormat(f, why)) << f;
    EXPECT_FALSE(why.empty()) << f;
  }
}

TEST(SafeDoubleFormat, BoundsTheConversionsLength) {
  std::string why;
  EXPECT_TRUE(SafeDoubleFormat("%-+#012.10lf", why)) << why;  // twelve characters
  EXPECT_FALSE(SafeDoubleFormat("%-+#0123.10lf", why));
  EXPECT_NE(why.find("longer"), std::string::npos) << why;
}

using Names = std::vector<std::string>;

TEST(ParseChoices, ReadsQuotedEntriesInOrder) {
  EXPECT_EQ(ParseChoices("\"Automatic Update\",\"Update on Click\""), Names({"Automatic Update", "Update on Click"}));
  EXPECT_EQ(ParseChoices("\"One\""), Names({"One"}));
  // Commas and spaces inside the quotes belong to the entry.
  EXPECT_EQ(ParseChoices("\"a, b\",\" c \""), Names({"a, b", " c "}));
}

TEST(ParseChoices, RefusesMalformedText) {
  for (const char* text : {"", "A,B", "\"A\",B", "\"A\", \"B\"", " \"A\"", "\"A\" ", "\"A\",", "\"A\",,\"B\"",
                           "\"\"", "\"A\",\"\"", "\"unterminated", "\"A\",\"B", "\"A\"\"B\"", ","}) {
    EXPECT_EQ(ParseChoices(text), std::nullopt) << text;
  }
}

TEST(XmlEscaped, LeavesTextThatXmlCanHoldReadable) {
  EXPECT_EQ(XmlEscaped("Octaves = 3.5"), "Octaves = 3.5");
  EXPECT_EQ(XmlEscaped("a<b & c>\"d\" 'e'"), "a&lt;b &amp; c&gt;&quot;d&quot; &apos;e&apos;");
  EXPECT_EQ(XmlEscaped("line\nnext\ttab\r"), "line&#10;next&#9;tab&#13;");
  EXPECT_EQ(XmlEscaped("caf\xc3\xa9"), "caf\xc3\xa9");  // UTF-8 passes through
}

TEST(XmlEscaped, ReplacesControlCharactersXmlCannotHold) {
  EXPECT_EQ(XmlEscaped(std::string("a\0b", 3)), "a?b");
  EXPECT_EQ(XmlEscaped("\x01\x08\x0b\x0c\x1b\x1f\x7f"), "???????");
}

TEST(XmlEscaped, ReplacesWhatIsNoUtf8OrNoXmlCharacterWithTheReplacementCharacter) {
  EXPECT_EQ(XmlEscaped("bad\xff title"), "bad\xEF\xBF\xBD title");
  EXPECT_EQ(XmlEscaped("cut \xe2\x9c"), "cut \xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(XmlEscaped("\xef\xbf\xbe\xef\xbf\xbf"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // U+FFFE, U+FFFF
  EXPECT_EQ(XmlEscaped("\xef\xbf\xbd\xf0\x9f\x8e\xb5"), "\xef\xbf\xbd\xf0\x9f\x8e\xb5");
}

TEST(Utf8Text, TellsWellFormedSequencesFromEverythingElse) {
  for (const char* good : {"", "plain", "caf\xc3\xa9", "\xe2\x9c\x93", "\xed\x9f\xbf", "\xf0\x9f\x8e\xb5", "\xf4\x8f\xbf\xbf"}) {
    EXPECT_TRUE(ValidUtf8(good)) << good;
  }
  // A stray continuation, overlong forms, a surrogate, beyond U+10FFFF, bytes no sequence has, cut short.
  for (const char* bad : {"\x80", "\xc0\xaf", "\xc1\xbf", "\xe0\x80\xaf", "\xf0\x80\x80\xaf", "\xed\xa0\x80",
                          "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xfe", "\xff", "\xc3", "a\xe2\x9c", "\xf0\x9f\x8e"}) {
    EXPECT_FALSE(ValidUtf8(bad)) << Printable(bad);
  }
  EXPECT_EQ(Utf8Replaced("ok \xc3\xa9 \xff\xc3"), "ok \xc3\xa9 \xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8Text, PrintableEscapesWhatWouldSteerATerminal) {
  EXPECT_EQ(Printable("Gr\xc3\xb6\xc3\x9f" "e \xe2\x9c\x93"), "Gr\xc3\xb6\xc3\x9f" "e \xe2\x9c\x93");
  EXPECT_EQ(Printable("a\x01\x1b[2J\x7f\n"), "a\\x01\\x1B[2J\\x7F\\x0A");
  EXPECT_EQ(Printable("\xff\xc2\x9b\xc2\xa0"), "\\xFF\\xC2\\x9B\xc2\xa0");  // C1 CSI escaped, no-break space kept
}

// What a parse error of a golden file says: "FILE:LINE:COLUMN: not JSON: REASON near 'TEXT'".
std::string GoldenError(const std::string& text) {
  nlohmann::json doc;
  std::string error;
  EXPECT_FALSE(ParseGolden(text, "p.json", doc, error)) << text;
  return error;
}

TEST(ParseGolden, ParseErrorsGiveLineColumnAndThePrintableTextThere) {
  EXPECT_EQ(GoldenError("{\"module\": tru}"), "p.json:1:15: not JSON: invalid literal near '{\"module\": tru}'");
  EXPECT_EQ(GoldenError("[ oops ]"), "p.json:1:3: not JSON: invalid literal near '[ oops ]'");
  EXPECT_EQ(GoldenError("{\"module\": \"x\",\r\n  \"sessions\": [,]}"),
            "p.json:2:16: not JSON: unexpected ','; expected '[', '{', or a literal near '\"sessions\": [,]}'");
  // Columns count characters, as an editor does.
  const std::string utf8 = GoldenError("{\"Gr\xc3\xb6\xc3\x9f" "e\": no}"), ascii = GoldenError("{\"Grose\": no}");
  EXPECT_EQ(utf8.substr(0, utf8.find(" not")), ascii.substr(0, ascii.find(" not")));
  EXPECT_EQ(GoldenError("\xff\xfe\x01\x1b[2J"), "p.json:1:1: not JSON: invalid literal near '\\xFF\\xFE\\x01\\x1B[2J'");
  // A long line is cut to the part around the fault.
  const std::string error = GoldenError("{\"module\": \"" + std::string(5000, 'x') + "\", oops}");
  EXPECT_LT(error.size(), 100u) << error;
  EXPECT_NE(error.find("xxx\", oops}'"), std::string::npos) << error;
}

}  // namespace
}  // namespace usrhost
