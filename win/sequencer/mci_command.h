#pragma once
// Splitting a command string into its words.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fretwright::win {

struct CommandWord {
  std::string text;     // with the quotes taken away
  bool quoted = false;  // a quoted word is a name, never a keyword
};

// Words are separated by blanks or tabs. A double quote starts a quoted stretch
// that runs to the next lone double quote and is taken whole, blanks and all; a
// doubled quote inside it stands for one quote. Gives mci_error::missing_quote
// in `error` (and no words) when a quote is not closed.
std::vector<CommandWord> split_command(std::string_view command, std::uint32_t& error);

// True when `word` is the unquoted keyword `keyword` (compared without case).
bool is_keyword(const CommandWord& word, std::string_view keyword);

// `element` in quotes, with its quotes doubled, so that split_command gives it back whole.
std::string quote_element(std::string_view element);

// The whole number in `word` when it has only digits and fits in an int.
std::optional<int> whole_number(const CommandWord& word);

// `text` in lower case (ASCII letters only).
std::string lower_case(std::string_view text);

}  // namespace fretwright::win
