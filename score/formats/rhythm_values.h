#pragma once
// Written note values, and how a stretch of a measure is cut into them the
// way engravers do: by beat, values over several beats only from a beat and
// never over the middle of a bar of four beats, ties where no single value
// (with one dot) can stand.
#include <cstdint>
#include <utility>
#include <vector>

#include "score/formats/rhythm_grid.h"

namespace fretwright::score {

// 2^-type of a whole note (type -1 is a breve), with dots; `tuplet` notes
// (3 or 6) in the time of two thirds of them, 0 for none. Small numbers:
// a laid-out event is 32 bytes, and a part has one or more a note.
struct NoteValue {
  std::int8_t type = 2;
  std::int8_t dots = 0;
  std::int8_t tuplet = 0;
};

// The duration of `value` in divisions of `divisions` a quarter, 0 when it
// is not a whole number of them.
Tick value_duration(const NoteValue& value, int divisions);

struct Piece {
  Tick offset = 0;  // from the start of the measure
  Tick duration = 0;
  NoteValue value;
};

// The beats of a part written as tuplets: their starts (in divisions from
// the start of the score) and subdivisions (3 or 6), sorted.
class TupletBeats {
 public:
  void add(Tick beat_start, int steps) { beats_.push_back({beat_start, steps}); }
  void sort();
  int at(Tick beat_start) const;  // 0 for a straight beat

 private:
  std::vector<std::pair<Tick, int>> beats_;
};

// Cuts stretches of measures of one grid into values.
class ValueSplitter {
 public:
  explicit ValueSplitter(const RhythmGrid& grid);

  // Appends the values of [from, to) of `measure` (offsets from its start).
  void split(const GridMeasure& measure, Tick from, Tick to, const TupletBeats& tuplets,
             std::vector<Piece>& pieces) const;

 private:
  struct TimedValue {
    NoteValue value;
    Tick duration = 0;
  };

  Piece next_piece(const GridMeasure& measure, Tick at, Tick to, const TupletBeats& tuplets) const;
  // A value over more than the beat of `at`, or none (duration 0).
  Piece longer_value(const GridMeasure& measure, Tick at, Tick to, const TupletBeats& tuplets) const;
  Piece within(const std::vector<TimedValue>& values, Tick at, Tick stop) const;
  const TimedValue* exact(Tick duration) const;
  NoteValue longest_value() const;

  bool quantized_;
  std::vector<TimedValue> straight_;  // longest first, each with at most one dot
  std::vector<TimedValue> triplet_;
  std::vector<TimedValue> sextuplet_;
};

}  // namespace fretwright::score
