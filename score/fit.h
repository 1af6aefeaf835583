#pragma once
// Brings the parts of a file onto the instrument: one shift for all of them,
// then the notes still off it folded by octaves, each one reported.
#include <string>
#include <vector>

#include "score/score.h"

namespace fretwright::score {

enum class Fit { automatic, none, transpose };

struct FitOptions {
  Fit fit = Fit::automatic;
  int transpose = 0;  // semitones, with Fit::transpose
};

struct FittedPart {
  int shift = 0;
  std::vector<FingeredNote> notes;   // pitch, source_pitch, folded set; string and fret not yet
  std::vector<std::string> reports;  // one per folded or dropped note
};

// The shift for every part of a file. With Fit::automatic the whole number
// of octaves (-48..48) that puts most of their notes on the instrument (or
// on its lowest string tuned down a whole tone at most: a part in drop D is
// not moved up an octave); among equals the one nearest 0, then the one
// nearer the middle of the neck. One shift for all keeps the parts in order.
int choose_shift(const std::vector<Part>& parts, const Instrument& instrument, const FitOptions& options);

// The part shifted by `shift` semitones, notes still off the instrument
// folded to their nearest octave on it (or left out) and reported.
FittedPart fit_part(const Part& part, const Instrument& instrument, int shift);

// How many notes of the parts, shifted, the instrument holds.
long notes_on_instrument(const std::vector<Part>& parts, const Instrument& instrument, int shift);

// A tuning preset of as many strings as the instrument that holds every
// shifted note below its lowest string (the D of drop D, say): its name, the
// first in the presets' order; empty when there are none or none holds them.
std::string tuning_for_low_notes(const std::vector<Part>& parts, const Instrument& instrument, int shift);

// For --tuning auto: of the presets with six strings, the one whose shift
// (as choose_shift finds it) puts most notes of the parts on the instrument;
// the first in the presets' order (standard) among equals.
std::string choose_tuning(const std::vector<Part>& parts, int frets, int capo, const FitOptions& options);

// "C4" for 60, as the tunings are written.
std::string note_name(int pitch);

}  // namespace fretwright::score
