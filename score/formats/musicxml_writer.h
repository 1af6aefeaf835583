#pragma once
// MusicXML 4.0 (score-partwise): one part per guitar part, each with a staff of
// standard notation (treble clef sounding an octave lower) and a tablature
// staff, every note with its string and fret.
#include <string>

#include "score/formats/format.h"
#include "score/score.h"

namespace fretwright::score {

// Hands the document to `sink` as it is made; false as soon as `sink` refuses
// a piece or the XML writer fails.
bool write_musicxml(const FingeredScore& score, const FormatOptions& layout, const ByteSink& sink);
// The whole document; empty only when the XML writer runs out of memory.
std::string write_musicxml(const FingeredScore& score, const FormatOptions& layout);

}  // namespace fretwright::score
