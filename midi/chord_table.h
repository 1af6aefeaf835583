#pragma once
// The chord table: 48 chords (12 roots of major, minor, seventh and minor
// seventh), each with its name, its pitch classes and a guitar fingering.
#include <cstdint>

namespace fretwright::midi {

inline constexpr int chord_count = 48;

// Names padded to at least three characters (" C ", "C#m", "C#m7").
extern const char* const chord_names[chord_count];
// Bit p (0 = C, 11 = B) is set for each pitch class of the chord.
extern const std::uint16_t chord_masks[chord_count];
// String 1 first: 0 open, -1 not played, 1..5 the stopped fret.
extern const std::int16_t chord_fingerings[chord_count][6];

}  // namespace fretwright::midi
