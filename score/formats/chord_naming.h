#pragma once
// Chord names for a fingered part: one a beat where the harmony changes, from
// the notes that sound over the beat, the root spelled by the key.
#include <string>
#include <string_view>
#include <vector>

#include "score/formats/pitch_spelling.h"
#include "score/score.h"

namespace fretwright::score {

enum class ChordKind {
  major,
  minor,
  dominant,  // C-E-G-Bb
  major_seventh,
  minor_seventh,
  diminished,
  half_diminished,
  diminished_seventh,
  augmented,
  suspended_fourth,
};

struct ChordLabel {
  Tick onset = 0;  // the start of its beat
  int root = 0;    // pitch class, 0 = C
  ChordKind kind = ChordKind::major;
  Spelling spelling;  // of the root
};

// Beats are the meter's counts (a dotted quarter in 6/8, 9/8 and 12/8). At
// each beat where a note starts, the notes sounding over the beat, and on
// while its bass sounds (within the measure), weighted by how long they
// sound, name the chord whose tones hold nearly all of that weight; passing
// notes may hold the rest. The chord named before holds while it still
// explains the beat; a beat that names no other chord gets no label. Sorted
// by onset.
std::vector<ChordLabel> name_chords(const FingeredPart& part, const std::vector<MeterChange>& meter_map, int division,
                                    const std::vector<KeyChange>& key_map);

// "Bb", "F#m", "A7", "Cmaj7", "Bm7b5".
std::string chord_display_name(const ChordLabel& label);
// The suffix after the root ("", "m", "7", "maj7", ...).
std::string_view chord_kind_suffix(ChordKind kind);
// The value of MusicXML's <kind>.
std::string_view chord_kind_value(ChordKind kind);

// The entry of fretwright::midi::chord_fingerings that plays exactly this chord
// on a standard-tuned guitar, root lowest; -1 for none.
int chord_frame(const ChordLabel& label);

}  // namespace fretwright::score
