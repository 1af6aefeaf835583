#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "engine/chords.h"
#include "engine/output_stream.h"
#include "engine/tab_grid.h"

namespace fretwright {

// Names the chord a tab column holds, writes the chord rows under a tab line,
// remembers the chords met during the run and writes their summary.
class ChordRecognition {
 public:
  void clear_chords_seen();
  // The chord's name (at most four characters) into `name`, or three blanks;
  // the chord is then seen.
  void recognise_chord(const TabColumn& column, char* name);
  // The same as an index into the chord table; -1 for no chord.
  int chord_of(const TabColumn& column);
  void write_chord_rows(OutputStream& output, std::span<const TabColumn> columns);
  // Room for lines of up to `columns` columns.
  void prepare_lines(std::size_t columns) {
    if (line_chords_.size() < columns) line_chords_.resize(columns);
  }
  void print_chord_summary(OutputStream& output) const;

  std::span<const std::int16_t, chord_count> chord_seen() const { return chord_seen_; }

 private:
  std::int16_t chord_seen_[chord_count] = {};
  // The chord of each column of the line being written, kept between lines.
  std::vector<std::int8_t> line_chords_;
};

}  // namespace fretwright
