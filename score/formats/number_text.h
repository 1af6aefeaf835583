#pragma once
// Decimal numbers into a document. Most numbers of one (strings, frets,
// voices, durations) are one or two digits: those are written without
// std::to_chars.
#include <charconv>
#include <string>

namespace fretwright::score {

// Writes `value` at `at` (room for 20 characters); where it ends.
[[gnu::always_inline]] inline char* put_number(char* at, long long value) {
  if (value >= 0 && value < 10) {
    *at = static_cast<char>('0' + value);
    return at + 1;
  }
  if (value >= 10 && value < 100) {
    at[0] = static_cast<char>('0' + value / 10);
    at[1] = static_cast<char>('0' + value % 10);
    return at + 2;
  }
  return std::to_chars(at, at + 20, value).ptr;
}

inline void append_number(std::string& out, long long value) {
  char digits[20];
  out.append(digits, put_number(digits, value));
}

}  // namespace fretwright::score
