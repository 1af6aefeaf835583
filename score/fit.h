#pragma once
// Brings a part onto the instrument: a shift of the whole part, then the
// notes still off it folded by octaves, each one reported.
#include <string>
#include <vector>

#include "fingering.h"
#include "score.h"

namespace fretwright::score {

enum class Fit { automatic, none, transpose };

struct FitOptions {
  Fit fit = Fit::automatic;
  int transpose = 0;  // semitones, with Fit::transpose
};

struct FittedPart {
  int shift = 0;
  std::vector<FingeredNote> notes;  // pitch, source_pitch, folded set; string and fret not yet
  std::vector<std::string> reports;  // one per folded or dropped note
};

// With Fit::automatic the shift is the whole number of octaves (-48..48)
// that puts most notes on the instrument, the one with the lower fingering
// cost (under `fingering`) among equals, then the smaller.
FittedPart fit_part(const Part& part, const Instrument& instrument, const FitOptions& options,
                    const FingeringOptions& fingering);

// "C4" for 60, as the tunings are written.
std::string note_name(int pitch);

}  // namespace fretwright::score
