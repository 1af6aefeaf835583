#pragma once
// The chord lookup's functions over the chord table.
#include <cstdint>

#include "midi/chord_table.h"

namespace fretwright {

using midi::chord_count;
using midi::chord_fingerings;
using midi::chord_masks;
using midi::chord_names;

// Looks a typed chord name up ("#" sharp, "-" flat, or "b" right after the
// root as guitarists write it: "Bb", "Ebm7") and writes its fingering
// diagram into `diagram` (at least 100 bytes). `name` is trimmed and
// rewritten in place. 1 when found; 0 and an empty diagram otherwise.
[[nodiscard]] int chord_diagram(char* name, char* diagram);
int chord_names_equal(const char* a, const char* b);
void flat_to_sharp(char* name);
// A "b" right after the root letter becomes the "-" that flat_to_sharp reads.
void flat_b_to_dash(char* name);

}  // namespace fretwright
