#pragma once
// Guitar Pro 5 (version 5.10), the binary tab format guitarists share: the
// score's texts, tempo and key, one track a part with its tuning, capo, frets,
// MIDI channel and program, measure headers with time and key signatures and
// markers, and two voices of beats with their notes' strings and frets, laid
// out by the rhythm layout the notation formats share.
#include "score/formats/format.h"
#include "score/score.h"

namespace fretwright::score {

// Hands the file to `sink` piece by piece; false when the sink refused a piece.
bool write_gp5(const FingeredScore& score, const FormatOptions& layout, const ByteSink& sink);

// The format holds at most this many strings a track.
inline constexpr int gp5_max_strings = 7;

}  // namespace fretwright::score
