#pragma once
// Text tab for reading and pasting: per part a header, then systems of as
// many rows as strings, highest string on top, with chord names above.
#include <string>

#include "score/formats/format.h"
#include "score/score.h"

namespace fretwright::score {

// Lines end in "\n"; every line but chord lines fits `layout.width` (at least
// 20) unless one cell is wider. The result is valid UTF-8. Handed to `sink` as it
// is made; false as soon as `sink` refuses a piece.
bool write_text_tab(const FingeredScore& score, const FormatOptions& layout, const ByteSink& sink);
std::string write_text_tab(const FingeredScore& score, const FormatOptions& layout);

}  // namespace fretwright::score
