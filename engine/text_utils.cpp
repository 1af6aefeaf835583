/*
 * Small text helpers that edit C strings in place, and the printf-style formatter, which tries the
 * string's present room first and formats again only if the text is longer.
 */
#include "engine/text_utils.h"

#include <cstdio>
#include <cstring>

namespace fretwright {

char* trim_text_end(char* text) {
  if (text == nullptr) return nullptr;
  std::size_t length = std::strlen(text);
  while (length > 0) {
    char c = text[length - 1];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
    text[--length] = '\0';
  }
  return text;
}

void blank_control_chars(char* text) {
  // Read as unsigned, so bytes from 128 up compare above 127 instead of as negative numbers. The
  // text must not be null.
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p != 0; ++p) {
    if (*p < 32 || *p > 127) *p = ' ';
  }
}

std::int16_t power_of_two(int n) {
  std::uint16_t value = 1;
  // Stopping at 16 bounds the loop: n = 15 gives the bit pattern 0x8000, negative as a result, and
  // n of 16 or more gives 0.
  for (int i = 0; i < n && i < 16; ++i) value = static_cast<std::uint16_t>(value * 2);
  return static_cast<std::int16_t>(value);
}

void format_text_v(std::string& out, const char* format, va_list args) {
  va_list copy;
  // The first vsnprintf uses up its argument list, so it gets the copy and `args` stays fresh for
  // a second pass.
  va_copy(copy, args);
  out.resize(out.capacity() > 0 ? out.capacity() : 256);
  int length = std::vsnprintf(out.data(), out.size() + 1, format, copy);
  va_end(copy);
  if (length < 0) {
    out.clear();
    return;
  }
  if (static_cast<std::size_t>(length) > out.size()) {
    out.resize(static_cast<std::size_t>(length));
    std::vsnprintf(out.data(), out.size() + 1, format, args);
  }
  out.resize(static_cast<std::size_t>(length));
}

std::string format_text(const char* format, ...) {
  std::string out;
  va_list args;
  va_start(args, format);
  format_text_v(out, format, args);
  va_end(args);
  return out;
}

}  // namespace fretwright
