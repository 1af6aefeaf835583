#pragma once
// alphaTex, the text format of the web tab renderer: the score's texts and
// tempo, then one track a part with a tablature staff, its tuning and capo,
// and bars of beats written fret.string.duration.
#include <string>

#include "score/formats/format.h"
#include "score/score.h"

namespace fretwright::score {

// Hands the document to `sink` as it is made; false as soon as `sink` refuses a piece.
bool write_alphatex(const FingeredScore& score, const FormatOptions& layout, const ByteSink& sink);
std::string write_alphatex(const FingeredScore& score, const FormatOptions& layout);

}  // namespace fretwright::score
