/*
 * Checks dialog_int_value, which turns the text of a dialog field into an optional integer, empty
 * when the text is refused.
 */
#include "win/dialogs/dialog_int.h"

#include <gtest/gtest.h>

#include <optional>

using fretwright::win::dialog_int_value;

TEST(DialogInt, ConvertsSignedSixteenBitNumbersOnly) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  // Blanks and one sign may come before the digits, but nothing may follow them. The limits are
  // tested on both sides: 32767 converts and 32768 does not.
  const Case cases[] = {
      {"0", 0},    {"26", 26},       {"-5", -5},         {"+7", 7},     {"  12", 12},   {"\t-3", -3},
      {"007", 7},  {"32767", 32767}, {"-32768", -32768}, {"32768", {}}, {"-32769", {}}, {"99999999999999999999", {}},
      {"", {}},    {"   ", {}},      {"-", {}},          {"+", {}},     {"abc", {}},    {"12a", {}},
      {"12 ", {}}, {"1 2", {}},      {"- 5", {}},        {"--5", {}},   {"0x10", {}},   {"5.0", {}},
  };
  for (const Case& c : cases) {
    const auto got = dialog_int_value(QString::fromLatin1(c.text));
    // Must stop the test on a mismatch, because the comparison below dereferences the expected
    // value.
    ASSERT_EQ(got.has_value(), c.value.has_value()) << '"' << c.text << '"';
    if (got) {
      EXPECT_EQ(*got, *c.value) << '"' << c.text << '"';
    }
  }
}

TEST(DialogInt, DigitsOtherThanAsciiDoNotConvert) {
  EXPECT_FALSE(dialog_int_value(QStringLiteral("\u0661\u0662")).has_value());  // Arabic-Indic 12
  EXPECT_FALSE(dialog_int_value(QStringLiteral("\uFF11")).has_value());        // full-width 1
}
