#pragma once
// Chord names for a fingered part, from the engine's chord table: where the
// notes sounding together form exactly one of its chords.
#include <string_view>
#include <vector>

#include "score.h"

namespace fretwright::score {

struct ChordLabel {
  Tick onset = 0;
  int chord = 0;  // index into fretwright::chord_names
};

// At each onset of the part, the pitch classes of the notes sounding there
// (onset <= t < onset + duration) are compared with the chord table; a match
// is labelled when it differs from the label before it. Sorted by onset.
std::vector<ChordLabel> name_chords(const FingeredPart& part);

// The name without the table's padding ("C", "C#m7").
std::string_view chord_display_name(int chord);

}  // namespace fretwright::score
