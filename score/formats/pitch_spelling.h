#pragma once
// Note names by key: the notes of the key signature's scale take their
// letters from it; the others the nearer of their two spellings on the line
// of fifths, or, where both are near, the one that leads where the line goes
// next (a sharp that rises a semitone, a flat that falls one). A major key's
// lowered third stays flat.
#include <string>
#include <vector>

#include "score/score.h"

namespace fretwright::score {

struct Spelling {
  char step = 'C';
  int alter = 0;  // -2..2
};

// `direction` is +1 when the note is followed by the note a semitone above,
// -1 by the one a semitone below, 0 otherwise.
Spelling spell_pitch_class(int pitch_class, const KeyChange& key, int direction = 0);

// Sharps only, for names that know no key (the strings of a tuning).
Spelling sharp_spelling(int pitch_class);

// The octave of the written note: B#3 sounds as C4, Cb4 as B3.
int written_octave(int pitch, const Spelling& spelling);

// "C", "F#", "Bb", "Ebb".
std::string spelling_text(const Spelling& spelling);

// The key in force at `tick`: C major before the first or without any.
KeyChange key_at(const std::vector<KeyChange>& key_map, Tick tick);

// One spelling a note of `part`, in the order of its notes; the next note of
// a note's voice decides its direction.
std::vector<Spelling> spell_part(const FingeredPart& part, const std::vector<KeyChange>& key_map);

}  // namespace fretwright::score
