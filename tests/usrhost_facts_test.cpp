// The stand-in's small rules written once: display formats, choices text, XML text, UTF-8 made
// safe, golden files' parse errors, float bits.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tools/hostkit/declaration.hpp"
#include "tools/usrhost/standin/display_format.hpp"
#include "tools/usrhost/standin/module_image.hpp"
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

// A minimal PE image: DOS header, PE header, a whole optional header, no sections, 512 bytes.
std::string PeImage(uint32_t imageBase, uint32_t sizeOfHeaders, uint32_t directories, uint32_t importEnd) {
  std::string f(512, '\0');
  auto put = [&f](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
  f[0] = 'M', f[1] = 'Z';
  put(60, 64);
  std::memcpy(&f[64], "PE\0\0", 4);
  put(64 + 20, 224);  // the optional header's size; no sections
  const size_t opt = 64 + 24;
  put(opt + 28, imageBase);
  put(opt + 56, 0x1000);  // SizeOfImage
  put(opt + 60, sizeOfHeaders);
  put(opt + 92, directories);
  put(opt + 96 + 8, 0x800);  // the import directory
  put(opt + 96 + 12, importEnd - 0x800);
  return f;
}

// The same with sections of 4 KiB each at `starts`, in a 32 KiB image aligned to 4 KiB.
std::string PeImageWithSections(std::initializer_list<uint32_t> starts) {
  std::string f = PeImage(0x10000000, 512, 16, 0x1000);
  auto put = [&f](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
  const size_t opt = 64 + 24, table = opt + 224;
  put(opt + 32, 0x1000);  // SectionAlignment
  put(opt + 56, 0x8000);  // SizeOfImage
  f[64 + 6] = static_cast<char>(starts.size());
  size_t i = 0;
  for (uint32_t start : starts) {
    put(table + 40 * i + 8, 0x1000);  // VirtualSize
    put(table + 40 * i + 12, start);  // VirtualAddress
    ++i;
  }
  return f;
}

std::string PeError(const std::string& image) {
  const std::string path = ::testing::TempDir() + "pe_check.usr";
  std::ofstream(path, std::ios::binary) << image;
  std::string error;
  const bool passes = CheckModuleImage(path, error);
  std::remove(path.c_str());
  return passes ? "passes" : error;
}

// What Windows' loader refuses before mapping anything is refused on every platform, with why:
// wine's own loader hangs or crashes on each of these.
TEST(CheckModuleImage, RefusesPeHeadersWindowsRefuses) {
  EXPECT_EQ(PeError(PeImage(0x10000000, 512, 16, 0x1000)), "passes");
  EXPECT_EQ(PeError(PeImage(0x10000400, 512, 16, 0x1000)), "damaged: its image base 0x10000400 is not a multiple of 64 KiB");
  EXPECT_EQ(PeError(PeImage(0x10000000, 0x7f000000, 16, 0x1000)),
            "truncated or damaged: the header block (SizeOfHeaders) ends at byte 2130706432 of 512");
  EXPECT_EQ(PeError(PeImage(0x10000000, 512, 4096, 0x1000)), "damaged: it declares 4096 data directories");
  EXPECT_EQ(PeError(PeImage(0x10000000, 512, 16, 0x1001)),
            "damaged: data directory 1 ends at 4097, past the image's 4096 bytes");
  // The sections follow the headers, in order, none over another.
  EXPECT_EQ(PeError(PeImageWithSections({0x1000, 0x2000})), "passes");
  EXPECT_EQ(PeError(PeImageWithSections({0x800})), "damaged: section 0 starts at 2048, inside the headers, which end at 4096");
  EXPECT_EQ(PeError(PeImageWithSections({0x1000, 0x1800})),
            "damaged: section 1 starts at 6144, inside section 0, which ends at 8192");
}

}  // namespace
}  // namespace usrhost
