/*
 * Escapes text for four places in a page: element content, attribute values, script strings and
 * URL paths. The two HTML forms share one loop, which first turns the bytes into UTF-8 and then
 * replaces the characters markup reserves. The script form expects UTF-8 and checks it sequence by
 * sequence, while the path form works on raw bytes. Each function appends to the caller's string
 * and leaves what already stands there.
 */
#include "score/formats/html_text.h"

#include "score/text_encoding.h"

namespace fretwright::score {

namespace {

constexpr std::string_view hex_digits = "0123456789abcdef";
constexpr std::string_view upper_hex_digits = "0123456789ABCDEF";

void append_escaped(std::string& out, std::string_view file_bytes, bool quotes) {
  for (const char c : text_to_utf8(file_bytes)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += quotes ? "&quot;" : "\""; break;
      case '\'': out += quotes ? "&#39;" : "'"; break;
      default: out += c;
    }
  }
}

// Writes four hex digits, highest first, so 0x2028 gives 2, 0, 2, 8; a code above 0xffff would
// lose its upper bits.
void append_unicode_escape(std::string& out, unsigned code) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += hex_digits[code >> shift & 15];
}

// The length of the well-formed UTF-8 sequence at the start of `bytes`, 0 when there is none.
std::size_t sequence_length(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned lead = byte(0);
  std::size_t length = 0;
  if (lead < 0x80) return 1;
  // 0xc0 and 0xc1 could only start overlong forms, and leads above 0xf4 would pass U+10FFFF, so
  // they count as malformed.
  if (lead >= 0xc2 && lead <= 0xdf) length = 2;
  else if (lead >= 0xe0 && lead <= 0xef) length = 3;
  else if (lead >= 0xf0 && lead <= 0xf4) length = 4;
  else return 0;
  // substr would quietly shorten a sequence cut off by the end of the text, so the length is
  // checked first.
  if (bytes.size() < length) return 0;
  return is_valid_utf8(bytes.substr(0, length)) ? length : 0;
}

}  // namespace

void append_html_text(std::string& out, std::string_view file_bytes) { append_escaped(out, file_bytes, false); }

void append_html_attribute(std::string& out, std::string_view file_bytes) { append_escaped(out, file_bytes, true); }

void append_script_string(std::string& out, std::string_view utf8) {
  out += '"';
  std::size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x80) {
      const std::size_t length = sequence_length(utf8.substr(i));
      if (length == 0) {
        // Only one byte is skipped, so the scan resumes at the very next: E2 80 41 gives two
        // U+FFFD and then A.
        append_unicode_escape(out, 0xfffd);
        ++i;
      } else if (length == 3 && c == 0xe2 && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(utf8[i + 2]) & 0xfe) == 0xa8) {
        // The mask let through a8 and a9; their lowest bit picks 0x2028 or 0x2029.
        append_unicode_escape(out, 0x2028u + (static_cast<unsigned char>(utf8[i + 2]) & 1u));
        i += 3;
      } else {
        out.append(utf8.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '<':
      case '>':
      case '&': append_unicode_escape(out, c); break;
      default:
        if (c < 0x20 || c == 0x7f) append_unicode_escape(out, c);
        else out += static_cast<char>(c);
    }
    ++i;
  }
  out += '"';
}

void append_url_path(std::string& out, std::string_view path_bytes) {
  for (const char c : path_bytes) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += c;
    } else {
      // Unsigned, as a negative char would index outside the digits; 0xe9 becomes %E9.
      const unsigned byte = static_cast<unsigned char>(c);
      out += '%';
      out += upper_hex_digits[byte >> 4];
      out += upper_hex_digits[byte & 15];
    }
  }
}

}  // namespace fretwright::score
