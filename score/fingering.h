#pragma once
// Places every note of a part on a string and fret. A pure function of the
// notes, the instrument and the options.
#include <vector>

#include "score/fingering_weights.h"
#include "score/score.h"

namespace fretwright::score {

enum class Strategy { optimal, nearest, lowest };

struct FingeringOptions {
  Strategy strategy = Strategy::optimal;
  int span = 4;                              // most frets between the lowest and highest fretted note of a chord
  int division = 480;                        // ticks a quarter, for how much time a shift has
  FingeringWeights weights = steel_weights;  // weights_for_program(the part's program)
};

// Sets `string` and `fret` of each note from its `pitch` (onset, duration
// and pitch given; the notes sorted by onset). Notes that start together
// form a chord. Returns the fingering's cost (see fingering_cost.h). Order
// and everything else of the notes stay as they are. Optimal: the hand
// positions and strings of least cost under the fitted weights.
double finger_notes(std::vector<FingeredNote>& notes, const Instrument& instrument, const FingeringOptions& options);

// The cost of the strings and frets the notes already carry, under the same
// cost model as the optimal search (so that strategies can be compared).
double fingering_cost(const std::vector<FingeredNote>& notes, const Instrument& instrument,
                      const FingeringOptions& options);

// True when the pitches (one chord) can be fingered within the hard limits.
bool chord_fits_limits(const int* pitches, int count, const Instrument& instrument, int span);

}  // namespace fretwright::score
