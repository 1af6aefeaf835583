// The chord table, chord recognition in tab columns, the chord rows under a
// tab line and the summary of the chords met in a run.
#include <algorithm>
#include <cstring>

#include "chords.h"
#include "engine.h"

namespace fretwright {

// Index = type * 12 + root; roots C, C#, ... B; types major, "m", "7", "m7".
const char* const chord_names[chord_count] = {
    " C ", " C#", " D ", " D#", " E ", " F ", " F#", " G ", " G#", " A ", " A#", " B ",
    " Cm", "C#m", " Dm", "D#m", " Em", " Fm", "F#m", " Gm", "G#m", " Am", "A#m", " Bm",
    " C7", "C#7", " D7", "D#7", " E7", " F7", "F#7", " G7", "G#7", " A7", "A#7", " B7",
    "Cm7", "C#m7", "Dm7", "D#m7", "Em7", "Fm7", "F#m7", "Gm7", "G#m7", "Am7", "A#m7", "Bm7",
};

// One row per chord, in the order of chord_names; position p holds an X when pitch class p (C = 0)
// belongs to the chord. " Cm" has them at 0, 3 and 7. The rows all differ, so a set of notes
// matches at most one of them.
constexpr char chord_masks[chord_count][13] = {
    "X   X  X    ", " X   X  X   ", "  X   X  X  ", "   X   X  X ", "    X   X  X", "X    X   X  ",
    " X    X   X ", "  X    X   X", "X  X    X   ", " X  X    X  ", "  X  X    X ", "   X  X    X",
    "X  X   X    ", " X  X   X   ", "  X  X   X  ", "   X  X   X ", "    X  X   X", "X    X  X   ",
    " X    X  X  ", "  X    X  X ", "   X    X  X", "X   X    X  ", " X   X    X ", "  X   X    X",
    "X   X  X   X", "XX   X  X   ", " XX   X  X  ", "  XX   X  X ", "   XX   X  X", "X   XX   X  ",
    " X   XX   X ", "  X   XX   X", "X  X   XX   ", " X  X   XX  ", "  X  X   XX ", "   X  X   XX",
    "X  X   X   X", "XX  X   X   ", " XX  X   X  ", "  XX  X   X ", "   XX  X   X", "X   XX  X   ",
    " X   XX  X  ", "  X   XX  X ", "   X   XX  X", "X   X   XX  ", " X   X   XX ", "  X   X   XX",
};

namespace {

// Pitch classes of the four chord types above the root; both sevenths are the
// major seventh.
constexpr int chord_type_intervals[4][4] = {{0, 4, 7, -1}, {0, 3, 7, -1}, {0, 4, 7, 11}, {0, 3, 7, 11}};

// Builds each mask again from its index and compares it with the table, at compile time. Index 9
// is A major: root 9 with intervals 0, 4 and 7 gives 9, 13 and 16, which modulo 12 are 9, 1 and 4.
// The -1 in the triads is passed over.
constexpr bool masks_follow_types() {
  for (int i = 0; i < chord_count; ++i) {
    char expected[12] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    for (int interval : chord_type_intervals[i / 12]) {
      if (interval >= 0) expected[(i % 12 + interval) % 12] = 'X';
    }
    for (int p = 0; p < 12; ++p) {
      if (chord_masks[i][p] != expected[p]) return false;
    }
    // The terminator in the last place shows that the row holds exactly 12 positions.
    if (chord_masks[i][12] != '\0') return false;
  }
  return true;
}
static_assert(masks_follow_types(), "a chord mask differs from its root and type");

}  // namespace

// Frets by string from the highest to the lowest, in the order of chord_names; 0 is an open string
// and -1 one not played. The first row is the usual open C: 0, 1, 0, 2, 3 and a silent low E. No
// fret is above 5, so each fits the six positions that the diagrams draw.
const std::int16_t chord_fingerings[chord_count][6] = {
    {0, 1, 0, 2, 3, -1},   {1, 2, 1, 3, 4, -1},   {2, 3, 2, 0, 0, -1},  {3, 4, 3, 1, 1, -1},
    {0, 0, 1, 2, 2, 0},    {1, 1, 2, 3, 3, 1},    {2, 2, 3, 4, 4, 2},   {3, 0, 0, 0, 2, 3},
    {4, 1, 1, 1, -1, -1},  {0, 2, 2, 2, 0, -1},   {1, 3, 3, 0, -1, -1}, {2, 4, 4, 4, 2, 2},
    {3, 4, 5, 5, 3, 3},    {0, 2, 1, 2, -1, -1},  {1, 3, 2, 0, 0, -1},  {-1, 4, 3, 4, 1, -1},
    {0, 0, 0, 2, 2, 0},    {1, 1, 1, 3, 3, 1},    {2, 2, 2, 4, 4, 2},   {3, 3, 3, 5, 5, 3},
    {4, 4, 1, 1, 2, -1},   {0, 1, 2, 2, 0, -1},   {1, 2, 3, 3, 1, 1},   {2, 3, 4, 0, -1, -1},
    {0, 0, 0, 2, 3, -1},   {1, 1, 1, 3, 4, -1},   {2, 2, 2, 0, 0, -1},  {3, 3, 3, 1, -1, -1},
    {0, 0, 1, 1, 2, 0},    {0, 1, 2, 3, -1, -1},  {1, 2, 3, 4, -1, -1}, {2, 0, 0, 0, 2, 3},
    {3, 1, 1, 1, -1, -1},  {0, 2, 1, 2, 0, -1},   {1, 3, 2, 3, 1, -1},  {2, 4, 3, 4, 2, 2},
    {3, 1, 3, 1, -1, -1},  {4, 2, 4, 2, -1, -1},  {1, 1, 2, 0, -1, -1}, {2, 2, 3, 1, -1, -1},
    {0, 0, 0, 0, 2, 0},    {-1, 1, 1, 1, -1, 1},  {-1, 2, 2, 2, -1, 2}, {3, 3, 3, 3, -1, -1},
    {-1, 4, 4, 5, -1, 4},  {3, 1, 2, 2, 0, -1},   {1, 2, 1, 3, 1, 1},   {2, 0, 2, 0, 2, -1},
};

void Engine::clear_chords_seen() { std::fill(std::begin(state_.chord_seen), std::end(state_.chord_seen), 0); }

// Marks the pitch classes that sound and looks for a mask equal to them. Octaves and doubled notes
// fold together: an open C shape sounds E, C, G, E, C, which marks 0, 4 and 7. The match is exact,
// so one extra or missing note gives three blanks. `name` needs room for five bytes.
void Engine::recognise_chord(const TabColumn& column, char* name) {
  // Pitch classes as the frets sound on a guitar in standard tuning.
  char pattern[12];
  std::fill(std::begin(pattern), std::end(pattern), ' ');
  for (int s = 0; s < 6; ++s) {
    if (column.frets[s] == NO_FRET) continue;
    pattern[(standard_tuning[static_cast<std::size_t>(s)] + column.frets[s]) % 12] = 'X';
  }
  for (int i = 0; i < chord_count; ++i) {
    // Compares the 12 positions and leaves out the mask's terminator, which `pattern` doesn't
    // have.
    if (std::memcmp(pattern, chord_masks[i], sizeof pattern) == 0) {
      state_.chord_seen[i] = 1;
      std::strcpy(name, chord_names[i]);
      return;
    }
  }
  std::strcpy(name, "   ");
}

void Engine::write_chord_rows() {
  const int columns = std::clamp(current_column, 0, grid_width());
  // Names are at most four characters: a second row holds the fourth ("  7").
  for (std::size_t k = 0;; k += 3) {
    bool another_row = false;
    for (int c = 0; c < columns; ++c) {
      char name[5];
      recognise_chord(grid_column(c), name);
      const std::size_t length = std::strlen(name);
      if (length > k) {
        const std::size_t shown = std::min<std::size_t>(3, length - k);
        for (std::size_t pad = shown; pad < 3; ++pad) output.put(' ');
        output.write(std::string_view(name + k, shown));
        if (length > k + 3) another_row = true;
      } else {
        output.write("   ");
      }
    }
    output.write_line_end();
    if (!another_row) break;
  }
}

// Lists the chords flagged by recognise_chord in table order, not in the order they were met, each
// with its fingering.
void Engine::print_chord_summary() {
  output.write_line("Chords:");
  output.write_line_end();
  bool any = false;
  for (int i = 0; i < chord_count; ++i) {
    if (!state_.chord_seen[i]) continue;
    any = true;
    output.write(chord_names[i]);
    output.write_line(":");
    for (int s = 0; s < 6; ++s) {
      const int fret = chord_fingerings[i][s];
      output.write(fret == 0 ? "o|" : fret == -1 ? "x|" : " |");
      for (int k = 1; k <= 6; ++k) output.put(k == fret ? 'X' : '-');
      output.write_line_end();
    }
    output.write_line_end();
  }
  if (!any) output.write_line("  None.");
  output.write_line_end();
}

}  // namespace fretwright
