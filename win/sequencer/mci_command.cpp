/*
 * Breaks a command string into words and gives the parser its tests on them: keyword, whole
 * number, lower case. Quote marks are gone from the text afterwards, so each word carries a flag
 * that keeps a quoted name from passing as a keyword.
 */
#include "win/sequencer/mci_command.h"

#include <charconv>

#include "win/sequencer/mci_errors.h"

namespace fretwright::win {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::vector<CommandWord> split_command(std::string_view command, std::uint32_t& error) {
  error = 0;
  std::vector<CommandWord> words;
  std::size_t i = 0;
  while (i < command.size()) {
    if (is_blank(command[i])) {
      ++i;
      continue;
    }
    CommandWord word;
    bool in_quotes = false;
    // Quotes may open and close inside a word without ending it: sequencer!"a b.mid" is one word,
    // sequencer!a b.mid. A bare pair of quotes gives an empty word, not none.
    for (; i < command.size() && (in_quotes || !is_blank(command[i])); ++i) {
      const char c = command[i];
      if (c != '"') {
        word.text += c;
      } else if (!in_quotes) {
        in_quotes = true;
        word.quoted = true;
      } else if (i + 1 < command.size() && command[i + 1] == '"') {
        word.text += '"';
        // Steps over the second quote of the pair, which would otherwise close the stretch.
        ++i;
      } else {
        in_quotes = false;
      }
    }
    if (in_quotes) {
      error = mci_error::missing_quote;
      return {};
    }
    words.push_back(std::move(word));
  }
  return words;
}

bool is_keyword(const CommandWord& word, std::string_view keyword) {
  return !word.quoted && lower_case(word.text) == keyword;
}

std::string quote_element(std::string_view element) {
  std::string quoted = "\"";
  for (char c : element) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  quoted += '"';
  return quoted;
}

std::optional<int> whole_number(const CommandWord& word) {
  const std::string& text = word.text;
  // The digit test comes first because from_chars would take a leading minus. An overflow such as
  // 2147483648 is caught by its result below.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  int value = 0;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string lower_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

}  // namespace fretwright::win
