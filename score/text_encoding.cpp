#include "score/text_encoding.h"

#include <iconv.h>

#include <cstdint>

namespace fretwright::score {

namespace {

// Decodes one UTF-8 sequence at `i`; returns its length, 0 when malformed.
std::size_t utf8_sequence(std::string_view s, std::size_t i, char32_t& code) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t lead = byte(i);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  std::size_t length;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (s.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool allowed(char32_t code) {
  if (code < 0x20 || code == 0x7F) return false;
  if (code == 0xFFFE || code == 0xFFFF) return false;
  if (code >= 0xD800 && code <= 0xDFFF) return false;
  return code <= 0x10FFFF;
}

void append_utf8(std::string& out, char32_t code) {
  if (!allowed(code)) return;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Valid UTF-8 in, the same without the forbidden characters out.
std::string filtered_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t code = 0;
    std::size_t length = utf8_sequence(s, i, code);
    if (length == 0) {  // not reached for valid input; skip the byte to stay bounded
      ++i;
      continue;
    }
    append_utf8(out, code);
    i += length;
  }
  return out;
}

// A strict Shift-JIS reading needs a two-byte character: a lone byte in
// 0xA1..0xDF reads as half-width katakana, but in a Western file it is far
// more often a Latin-1 letter such as "Ü".
bool has_shift_jis_pair(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) return true;
  }
  return false;
}

bool is_ascii_letter(std::uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// Western text reads as Latin-1 letters inside words ("Guit\xE9r"), which
// are often valid Shift-JIS too: every byte above 0x7F a Latin-1 letter, in
// runs of at most two touching an ASCII letter.
bool looks_like_latin_1_words(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<std::uint8_t>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < s.size() && static_cast<std::uint8_t>(s[end]) >= 0x80) {
      const auto b = static_cast<std::uint8_t>(s[end]);
      if (b < 0xC0 || b == 0xD7 || b == 0xF7) return false;
      ++end;
    }
    const bool letter_before = i > 0 && is_ascii_letter(static_cast<std::uint8_t>(s[i - 1]));
    const bool letter_after = end < s.size() && is_ascii_letter(static_cast<std::uint8_t>(s[end]));
    if (end - i > 2 || !(letter_before || letter_after)) return false;
    i = end;
  }
  return true;
}

bool decode_shift_jis(std::string_view s, std::string& out) {
  if (!has_shift_jis_pair(s) || looks_like_latin_1_words(s)) return false;
  // Windows' code page 932 is what Japanese MIDI programs wrote; it is
  // Shift-JIS with the NEC and IBM extensions.
  iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) converter = iconv_open("UTF-8", "SHIFT_JIS");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::string input(s);
  std::string decoded(s.size() * 3 + 4, '\0');
  char* in = input.data();
  std::size_t in_left = input.size();
  char* result = decoded.data();
  std::size_t out_left = decoded.size();
  const std::size_t status = iconv(converter, &in, &in_left, &result, &out_left);
  iconv_close(converter);
  if (status == static_cast<std::size_t>(-1) || in_left != 0) return false;
  decoded.resize(decoded.size() - out_left);
  if (!is_valid_utf8(decoded)) return false;
  out = filtered_utf8(decoded);
  return true;
}

// Windows-1252's letters in 0x80..0x9F; 0 where it assigns none (then the
// Latin-1 control of the same number, which XML allows, stands).
constexpr char16_t windows_1252_high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string decode_windows_1252(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char c : s) {
    const auto b = static_cast<std::uint8_t>(c);
    char32_t code = b;
    if (b >= 0x80 && b < 0xA0 && windows_1252_high[b - 0x80] != 0) code = windows_1252_high[b - 0x80];
    append_utf8(out, code);
  }
  return out;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t code = 0;
    const std::size_t length = utf8_sequence(bytes, i, code);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string text_to_utf8(std::string_view file_bytes) {
  if (is_valid_utf8(file_bytes)) return filtered_utf8(file_bytes);
  std::string out;
  if (decode_shift_jis(file_bytes, out)) return out;
  return decode_windows_1252(file_bytes);
}

}  // namespace fretwright::score
