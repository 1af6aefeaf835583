#pragma once
#include <cstdint>

namespace fretwright {

// Removes blanks, tabs, CRs and LFs from the end; null stays null.
char* trim_text_end(char* text);
// Replaces each byte below 32 or above 127 by a blank.
void blank_control_chars(char* text);
// 1 shifted left n times in 16 bits; 1 for n <= 0.
std::int16_t power_of_two(int n);

}  // namespace fretwright
