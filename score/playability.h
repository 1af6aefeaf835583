#pragma once
// How playable a fingering is, measured alike for every strategy.
#include <vector>

#include "score/fingering.h"
#include "score/score.h"

namespace fretwright::score {

// Notes with strings and frets, sorted by onset. `cost` is their
// fingering_cost when the caller knows it (finger_notes returns it).
Playability measure_playability(const std::vector<FingeredNote>& notes, const Instrument& instrument,
                                const FingeringOptions& options, double cost);
Playability measure_playability(const std::vector<FingeredNote>& notes, const Instrument& instrument,
                                const FingeringOptions& options);

// The parts added up, as for the whole file.
Playability add_up(const std::vector<Playability>& parts);

}  // namespace fretwright::score
