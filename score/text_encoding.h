#pragma once
// Texts from MIDI files come in whatever encoding the program that wrote them
// used. Every writer takes them through here first.
#include <string>
#include <string_view>

namespace fretwright::score {

// The text as valid UTF-8: kept as it is when it already is UTF-8, otherwise
// decoded as Shift-JIS when it strictly is Shift-JIS with at least one
// two-byte character and does not read as Latin-1 letters inside words, else
// as Windows-1252 (Latin-1 for its unassigned bytes).
// Characters that XML 1.0 forbids or that make no sense in a title (every C0
// control including tab and line breaks, DEL, U+FFFE, U+FFFF) are left out,
// so the result can go into any document as it is.
std::string text_to_utf8(std::string_view file_bytes);

// True when `bytes` are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace fretwright::score
