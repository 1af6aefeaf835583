#pragma once
// Which of the fitted weight sets fingers a part: its guitar's, by General
// MIDI program, and for an electric guitar's lead line a set of its own.
#include <vector>

#include "score/fingering_weights.h"
#include "score/score.h"

namespace fretwright::score {

// True when the notes are a lead line: at least 85 % of their onsets are
// single notes, and half of the notes or more lie at middle C or above.
bool is_lead_line(const std::vector<FingeredNote>& notes);

// The weights a part of `program` with these (fitted) notes is fingered with.
const FingeringWeights& weights_for_part(int program, const std::vector<FingeredNote>& notes);

}  // namespace fretwright::score
