// Chord recognition in tab columns, the chord rows under a tab line and the
// summary of the chords met in a run.
#include "chord_recognition.h"

#include <algorithm>
#include <cstring>

#include "tuning.h"

namespace fretwright {

void ChordRecognition::clear_chords_seen() { std::fill(std::begin(chord_seen_), std::end(chord_seen_), 0); }

void ChordRecognition::recognise_chord(const TabColumn& column, char* name) {
  // Pitch classes as the frets sound on a guitar in standard tuning.
  char pattern[12];
  std::fill(std::begin(pattern), std::end(pattern), ' ');
  for (int s = 0; s < 6; ++s) {
    if (column.frets[s] == NO_FRET) continue;
    pattern[(standard_tuning[static_cast<std::size_t>(s)] + column.frets[s]) % 12] = 'X';
  }
  for (int i = 0; i < chord_count; ++i) {
    if (std::memcmp(pattern, chord_masks[i], sizeof pattern) == 0) {
      chord_seen_[i] = 1;
      std::strcpy(name, chord_names[i]);
      return;
    }
  }
  std::strcpy(name, "   ");
}

void ChordRecognition::write_chord_rows(OutputStream& output, std::span<const TabColumn> columns) {
  // Names are at most four characters: a second row holds the fourth ("  7").
  for (std::size_t k = 0;; k += 3) {
    bool another_row = false;
    for (const TabColumn& column : columns) {
      char name[5];
      recognise_chord(column, name);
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

void ChordRecognition::print_chord_summary(OutputStream& output) const {
  output.write_line("Chords:");
  output.write_line_end();
  bool any = false;
  for (int i = 0; i < chord_count; ++i) {
    if (!chord_seen_[i]) continue;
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
