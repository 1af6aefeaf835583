/*
 * Checks text_to_utf8, which takes bytes in an undeclared encoding and returns UTF-8. A table
 * fixes the exact result for ASCII, UTF-8, Windows-1252 and Shift-JIS input, and a separate test
 * feeds it malformed UTF-8. Both also pass the result to is_valid_utf8.
 */
#include "score/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace fretwright::score {
namespace {

// The bytes are a std::string and not a C string because one case contains NUL bytes.
struct EncodingCase {
  const char* what;
  std::string bytes;
  std::string utf8;
};

class TextEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(TextEncoding, DecodesToValidUtf8) {
  const EncodingCase& c = GetParam();
  const std::string out = text_to_utf8(c.bytes);
  EXPECT_EQ(out, c.utf8) << c.what;
  EXPECT_TRUE(is_valid_utf8(out)) << c.what;
}

// Some cases differ by one byte: E9 before "r" is read as Latin-1, although "r" could complete a
// Shift-JIS pair, while E9 95 becomes a kanji. Cases are named by index because googletest allows
// no blanks or hyphens in such names.
INSTANTIATE_TEST_SUITE_P(
    Table, TextEncoding,
    ::testing::Values(
        EncodingCase{"ascii", "Guitar 1", "Guitar 1"},
        EncodingCase{"utf-8 kept", "Caf\xC3\xA9 \xE6\x97\xA5", "Caf\xC3\xA9 \xE6\x97\xA5"},
        EncodingCase{"latin-1 e acute", "Caf\xE9", "Caf\xC3\xA9"},
        EncodingCase{"latin-1 letter that is also a shift-jis lead", "Guit\xE9r", "Guit\xC3\xA9r"},
        EncodingCase{"shift-jis kanji after ascii", "Song\xE9\x95", "Song\xE9\xAB\x9F"},
        EncodingCase{"latin-1 lone upper byte is not katakana", "M\xDCller", "M\xC3\x9Cller"},
        EncodingCase{"windows-1252 quotes and euro", "\x93x\x94 \x80", "\xE2\x80\x9Cx\xE2\x80\x9D \xE2\x82\xAC"},
        EncodingCase{"shift-jis nihon", "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},
        EncodingCase{"shift-jis with ascii", "Song \x93\xFA\x96\x7B!", "Song \xE6\x97\xA5\xE6\x9C\xAC!"},
        EncodingCase{"control bytes dropped", std::string("a\x01\tb\r\nc\x7F", 9) + std::string(1, '\0') + "d", "abcd"},
        EncodingCase{"overlong slash is not utf-8", "a\xC0\xAF", "a\xC3\x80\xC2\xAF"},
        EncodingCase{"noncharacters dropped", "x\xEF\xBF\xBEy\xEF\xBF\xBF", "xy"},
        EncodingCase{"cut-short sequence", "ok\xE6", "ok\xC3\xA6"}, EncodingCase{"empty", "", ""}),
    [](const ::testing::TestParamInfo<EncodingCase>& param) { return "case" + std::to_string(param.index); });

// Byte sequences that look like UTF-8 but are not must never come out as
// they went in: whatever they decode to is valid.
TEST(TextEncoding, MalformedUtf8NeverPassesThrough) {
  // In order: a surrogate, a value above U+10FFFF, two overlong forms, and two bytes that UTF-8
  // never uses.
  for (const std::string bytes : {"\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE0\x80\xAF", "\xC1\xBF", "\xFF\xFE"}) {
    const std::string out = text_to_utf8(bytes);
    EXPECT_NE(out, bytes);
    EXPECT_TRUE(is_valid_utf8(out));
  }
}

}  // namespace
}  // namespace fretwright::score
