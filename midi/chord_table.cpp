// The chord table: names, pitch-class masks and guitar fingerings of 48 chords.
#include "midi/chord_table.h"

namespace fretwright::midi {

// Index = type * 12 + root; roots C, C#, ... B; types major, "m", "7", "m7".
const char* const chord_names[chord_count] = {
    " C ", " C#", " D ", " D#", " E ", " F ",  " F#", " G ",  " G#", " A ", " A#",  " B ", " Cm",  "C#m", " Dm",  "D#m",
    " Em", " Fm", "F#m", " Gm", "G#m", " Am",  "A#m", " Bm",  " C7", "C#7", " D7",  "D#7", " E7",  " F7", "F#7",  " G7",
    "G#7", " A7", "A#7", " B7", "Cm7", "C#m7", "Dm7", "D#m7", "Em7", "Fm7", "F#m7", "Gm7", "G#m7", "Am7", "A#m7", "Bm7",
};

// The rows match chord_names index for index. constexpr lets the check below read the table while
// compiling, and the extern declaration in the header, included first, gives it the external
// linkage a const array lacks by default.
constexpr std::uint16_t chord_masks[chord_count] = {
    0x091, 0x122, 0x244, 0x488, 0x910, 0x221, 0x442, 0x884, 0x109, 0x212, 0x424, 0x848, 0x089, 0x112, 0x224, 0x448,
    0x890, 0x121, 0x242, 0x484, 0x908, 0x211, 0x422, 0x844, 0x891, 0x123, 0x246, 0x48C, 0x918, 0x231, 0x462, 0x8C4,
    0x189, 0x312, 0x624, 0xC48, 0x889, 0x113, 0x226, 0x44C, 0x898, 0x131, 0x262, 0x4C4, 0x988, 0x311, 0x622, 0xC44,
};

namespace {

// Pitch classes of the four chord types above the root; both sevenths are the
// major seventh.
constexpr int chord_type_intervals[4][4] = {{0, 4, 7, -1}, {0, 3, 7, -1}, {0, 4, 7, 11}, {0, 3, 7, 11}};

// Rebuilds each mask from its index alone, so a mistyped entry fails the build. i / 12 stays
// within the four type rows only while chord_count is at most 48.
constexpr bool masks_follow_types() {
  for (int i = 0; i < chord_count; ++i) {
    unsigned expected = 0;
    for (int interval : chord_type_intervals[i / 12]) {
      // Wraps notes past B round to C: for i = 8 (G#) the sums 8, 12 and 15 become bits 8, 0 and
      // 3, which is 0x109. The -1 of a three-note type adds no bit.
      if (interval >= 0) expected |= 1u << ((i % 12 + interval) % 12);
    }
    if (chord_masks[i] != expected) return false;
  }
  return true;
}
static_assert(masks_follow_types(), "a chord mask differs from its root and type");

}  // namespace

// Indexed like the names and masks, though five rows share a line here. Row 0 reads: string 1
// open, 2 at fret 1, 3 open, 4 at fret 2, 5 at fret 3, 6 not played. masks_follow_types() does not
// read this table, so the build says nothing about an edit here.
const std::int16_t chord_fingerings[chord_count][6] = {
    {0, 1, 0, 2, 3, -1},  {1, 2, 1, 3, 4, -1},  {2, 3, 2, 0, 0, -1},  {3, 4, 3, 1, 1, -1},  {0, 0, 1, 2, 2, 0},
    {1, 1, 2, 3, 3, 1},   {2, 2, 3, 4, 4, 2},   {3, 0, 0, 0, 2, 3},   {4, 1, 1, 1, -1, -1}, {0, 2, 2, 2, 0, -1},
    {1, 3, 3, 0, -1, -1}, {2, 4, 4, 4, 2, 2},   {3, 4, 5, 5, 3, 3},   {0, 2, 1, 2, -1, -1}, {1, 3, 2, 0, 0, -1},
    {-1, 4, 3, 4, 1, -1}, {0, 0, 0, 2, 2, 0},   {1, 1, 1, 3, 3, 1},   {2, 2, 2, 4, 4, 2},   {3, 3, 3, 5, 5, 3},
    {4, 4, 1, 1, 2, -1},  {0, 1, 2, 2, 0, -1},  {1, 2, 3, 3, 1, 1},   {2, 3, 4, 0, -1, -1}, {0, 0, 0, 2, 3, -1},
    {1, 1, 1, 3, 4, -1},  {2, 2, 2, 0, 0, -1},  {3, 3, 3, 1, -1, -1}, {0, 0, 1, 1, 2, 0},   {0, 1, 2, 3, -1, -1},
    {1, 2, 3, 4, -1, -1}, {2, 0, 0, 0, 2, 3},   {3, 1, 1, 1, -1, -1}, {0, 2, 1, 2, 0, -1},  {1, 3, 2, 3, 1, -1},
    {2, 4, 3, 4, 2, 2},   {3, 1, 3, 1, -1, -1}, {4, 2, 4, 2, -1, -1}, {1, 1, 2, 0, -1, -1}, {2, 2, 3, 1, -1, -1},
    {0, 0, 0, 0, 2, 0},   {-1, 1, 1, 1, -1, 1}, {-1, 2, 2, 2, -1, 2}, {3, 3, 3, 3, -1, -1}, {-1, 4, 4, 5, -1, 4},
    {3, 1, 2, 2, 0, -1},  {1, 2, 1, 3, 1, 1},   {2, 0, 2, 0, 2, -1},
};

}  // namespace fretwright::midi
