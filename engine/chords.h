#pragma once
#include <cstdint>

namespace fretwright {

inline constexpr int chord_count = 48;

// Names padded to at least three characters (" C ", "C#m", "C#m7").
extern const char* const chord_names[chord_count];
// Twelve characters, C first: "X" for each pitch class of the chord.
extern const char chord_masks[chord_count][13];
// String 1 first: 0 open, -1 not played, 1..5 the stopped fret.
extern const std::int16_t chord_fingerings[chord_count][6];

// Looks a typed chord name up ("#" sharp, "-" flat, or "b" right after the
// root as guitarists write it: "Bb", "Ebm7") and writes its fingering
// diagram into `diagram` (at least 100 bytes). `name` is trimmed and
// rewritten in place. 1 when found; 0 and an empty diagram otherwise.
int chord_diagram(char* name, char* diagram);
int chord_names_equal(const char* a, const char* b);
void flat_to_sharp(char* name);
// A "b" right after the root letter becomes the "-" that flat_to_sharp reads.
void flat_b_to_dash(char* name);

}  // namespace fretwright
