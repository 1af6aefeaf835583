#pragma once
// The chord grips guitarists learn first: the open chords and the shapes
// moved up the neck behind a barre. A chord of three or more notes that is
// part of one is played as a hand already knows it.
#include <array>
#include <cstdint>

namespace fretwright::score::fingering {

namespace grips {

constexpr std::int8_t x = -1;  // a string the grip leaves out

// Frets from the lowest string of six to the highest.
struct Grip {
  std::array<std::int8_t, 6> frets;
  bool movable;  // also played with every fret raised alike (the nut's frets become a barre)
};

inline constexpr std::array<Grip, 28> common = {{
    {{0, 2, 2, 1, 0, 0}, true},   // E
    {{0, 2, 2, 0, 0, 0}, true},   // Em
    {{0, 2, 0, 1, 0, 0}, false},  // E7
    {{0, 2, 0, 0, 0, 0}, false},  // Em7
    {{x, 0, 2, 2, 2, 0}, true},   // A
    {{x, 0, 2, 2, 1, 0}, true},   // Am
    {{x, 0, 2, 0, 2, 0}, false},  // A7
    {{x, 0, 2, 0, 1, 0}, false},  // Am7
    {{x, x, 0, 2, 3, 2}, false},  // D
    {{x, x, 0, 2, 3, 1}, false},  // Dm
    {{x, x, 0, 2, 1, 2}, false},  // D7
    {{x, 3, 2, 0, 1, 0}, false},  // C
    {{x, 3, 2, 3, 1, 0}, false},  // C7
    {{3, 2, 0, 0, 0, 3}, false},  // G
    {{3, 2, 0, 0, 3, 3}, false},  // G with the D on the second string
    {{3, 2, 0, 0, 0, 1}, false},  // G7
    {{x, 2, 1, 2, 0, 2}, false},  // B7
    {{x, x, 3, 2, 1, 1}, false},  // F on four strings
    {{x, x, 3, 2, 1, 0}, false},  // Fmaj7
    {{x, 3, 2, 0, 0, 0}, false},  // Cmaj7
    {{x, 0, 2, 1, 2, 0}, false},  // Amaj7
    {{x, x, 0, 2, 2, 2}, false},  // Dmaj7
    {{0, 2, 2, 0, 3, 0}, false},  // Em with the D on the second string
    {{0, 2, 2, 2, 0, 0}, true},   // Esus4
    {{x, 0, 2, 2, 0, 0}, true},   // Asus2
    {{x, 0, 2, 2, 3, 0}, true},   // Asus4
    {{x, x, 0, 2, 3, 0}, false},  // Dsus2
    {{x, x, 0, 2, 3, 3}, false},  // Dsus4
}};

}  // namespace grips

// True when the notes (string 0 the highest, frets) are three or more of
// one common grip on the highest six strings.
inline bool fits_common_grip(const std::int8_t* strings, const std::int8_t* frets, int count) {
  if (count < 3 || count > 6) return false;
  for (int i = 0; i < count; ++i)
    if (strings[i] < 0 || strings[i] > 5) return false;
  for (const grips::Grip& grip : grips::common) {
    int raise = 0;
    bool fits = true;
    for (int i = 0; i < count && fits; ++i) {
      const std::int8_t own = grip.frets[static_cast<std::size_t>(5 - strings[i])];
      const int by = frets[i] - own;
      if (i == 0) raise = by;
      fits = own != grips::x && by == raise && (grip.movable ? by >= 0 : by == 0);
    }
    if (fits) return true;
  }
  return false;
}

}  // namespace fretwright::score::fingering
