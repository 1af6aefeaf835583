// Chord recognition in tab columns, the chord rows under a tab line and the
// summary of the chords met in a run.
#include "engine/chord_recognition.h"

#include <algorithm>
#include <cstring>

#include "engine/tuning.h"

static_assert(fretwright::chord_count <= 127);

namespace fretwright {

void ChordRecognition::clear_chords_seen() { std::fill(std::begin(chord_seen_), std::end(chord_seen_), 0); }

namespace {

// Each set of pitch classes (bit p for pitch class p, C = 0) to the chord
// whose mask it equals, or -1: the masks are all different, so the first
// equal one of the table is the only one. Built once from the chord table.
struct ChordIndex {
  std::int8_t chord[1 << 12];
  std::uint8_t name_length[chord_count];
  // Bit of the pitch class of each fret on each string in standard tuning:
  // recognition reads the frets as a standard-tuned guitar sounds them.
  std::uint16_t pitch_class_bit[6][256];

  ChordIndex() {
    for (auto& c : chord) c = -1;
    for (int i = 0; i < chord_count; ++i) {
      chord[chord_masks[i]] = static_cast<std::int8_t>(i);
      name_length[i] = static_cast<std::uint8_t>(std::strlen(chord_names[i]));
    }
    for (std::size_t s = 0; s < 6; ++s)
      for (unsigned f = 0; f < 256; ++f)
        pitch_class_bit[s][f] = static_cast<std::uint16_t>(f == NO_FRET ? 0u : 1u << ((standard_tuning[s] + f) % 12));
  }
};
const ChordIndex chord_index;

}  // namespace

int ChordRecognition::chord_of(const TabColumn& column) {
  unsigned bits = 0;
  for (std::size_t s = 0; s < 6; ++s) bits |= chord_index.pitch_class_bit[s][column.frets[s]];
  const int chord = chord_index.chord[bits];
  if (chord >= 0) chord_seen_[chord] = 1;
  return chord;
}

void ChordRecognition::recognise_chord(const TabColumn& column, char* name) {
  const int chord = chord_of(column);
  std::strcpy(name, chord >= 0 ? chord_names[chord] : "   ");
}

void ChordRecognition::write_chord_rows(OutputStream& output, std::span<const TabColumn> columns) {
  prepare_lines(columns.size());
  bool four_characters = false;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const int chord = chord_of(columns[c]);
    line_chords_[c] = static_cast<std::int8_t>(chord);
    if (chord >= 0 && chord_index.name_length[chord] > 3) four_characters = true;
  }
  // The first row shows the first three characters of each name; a fourth
  // ("C#m7") goes into a second row, right-aligned under its column.
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const int chord = line_chords_[c];
    output.write(std::string_view(chord >= 0 ? chord_names[chord] : "   ", 3));
  }
  output.write_line_end();
  if (!four_characters) return;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const int chord = line_chords_[c];
    if (chord >= 0 && chord_index.name_length[chord] > 3) {
      output.write("  ");
      output.put(chord_names[chord][3]);
    } else {
      output.write("   ");
    }
  }
  output.write_line_end();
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
