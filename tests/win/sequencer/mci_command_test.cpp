/*
 * Checks the steps that turn a command string into words: splitting, quoting, keyword matching and
 * number reading. quote_element and split_command must be inverses, so that a file name put into
 * an open command comes back unchanged whatever blanks or quotes it has.
 */
#include "win/sequencer/mci_command.h"

#include <gtest/gtest.h>

#include "win/sequencer/mci_errors.h"

namespace fretwright::win {
namespace {

std::vector<std::string> texts(const std::vector<CommandWord>& words) {
  std::vector<std::string> out;
  for (const CommandWord& word : words) out.push_back(word.text);
  return out;
}

TEST(SplitCommand, TakesQuotedStretchesWhole) {
  struct Case {
    const char* command;
    std::vector<std::string> words;
  };
  // A quoted stretch joins the text it touches, so sequencer! and the file name make one word.
  // Inside quotes a doubled quote stands for one quote character, and "" by itself is an empty
  // word, not a missing one.
  const Case cases[] = {
      {"close fretz", {"close", "fretz"}},
      {"  set\tfretz  tempo 100 ", {"set", "fretz", "tempo", "100"}},
      {"open sequencer!\"/tmp/my song alias x.mid\" alias fretz",
       {"open", "sequencer!/tmp/my song alias x.mid", "alias", "fretz"}},
      {"open sequencer!\"say \"\"hi\"\".mid\" alias fretz", {"open", "sequencer!say \"hi\".mid", "alias", "fretz"}},
      {"play \"\"", {"play", ""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // Starts at a value other than 0, so the check below proves that success sets it to 0.
    std::uint32_t error = 1;
    EXPECT_EQ(texts(split_command(c.command, error)), c.words) << c.command;
    EXPECT_EQ(error, 0u) << c.command;
  }
}

TEST(SplitCommand, UnclosedQuoteIsAnError) {
  // In the second command the doubled quote after fretz counts as a quote character, so the
  // stretch it stands in is still open at the end.
  for (const char* command : {"open sequencer!\"a.mid alias fretz", "close \"fretz\"\""}) {
    std::uint32_t error = 0;
    EXPECT_TRUE(split_command(command, error).empty()) << command;
    EXPECT_EQ(error, mci_error::missing_quote) << command;
  }
}

TEST(SplitCommand, QuotedWordIsNeverAKeyword) {
  std::uint32_t error = 0;
  // Both words have the same letters apart from case, so the quotes alone make the difference.
  const auto words = split_command("ALIAS \"alias\"", error);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_TRUE(is_keyword(words[0], "alias"));
  EXPECT_FALSE(is_keyword(words[1], "alias"));
}

TEST(QuoteElement, SplitsBackToTheSameName) {
  // The third name has a single and a doubled quote, which must both survive. The empty name must
  // still leave four words, the second being just "sequencer!".
  for (const std::string name : {"/tmp/plain.mid", "/tmp/a b/alias fretz.mid", "q\"uote\"\".mid", ""}) {
    std::uint32_t error = 1;
    const auto words = split_command("open sequencer!" + quote_element(name) + " alias fretz", error);
    ASSERT_EQ(words.size(), 4u) << name;
    EXPECT_EQ(words[1].text, "sequencer!" + name);
    EXPECT_EQ(error, 0u);
  }
}

TEST(WholeNumber, OnlyDigitsThatFitAnInt) {
  // 0 is a valid result and must differ from no value, which the texts below give. A sign, a point
  // or a trailing letter is refused, and 99999999999 is more than a 32-bit int holds.
  EXPECT_EQ(whole_number({"0", false}), 0);
  EXPECT_EQ(whole_number({"100", false}), 100);
  for (const char* text : {"", "-1", "+1", "1.5", "12a", "99999999999"})
    EXPECT_FALSE(whole_number({text, false})) << text;
}

}  // namespace
}  // namespace fretwright::win
