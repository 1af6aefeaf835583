#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

namespace fretwright {

// Removes blanks, tabs, CRs and LFs from the end; null stays null.
char* trim_text_end(char* text);
// Replaces each byte below 32 or above 127 by a blank.
void blank_control_chars(char* text);
// 1 shifted left n times in 16 bits; 1 for n <= 0.
std::int16_t power_of_two(int n);

// printf-style formatting into `out`, replacing what it held; the text may
// be of any length. The one formatter of messages and output lines.
void format_text_v(std::string& out, const char* format, va_list args);
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace fretwright
