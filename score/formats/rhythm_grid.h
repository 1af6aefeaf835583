#pragma once
// The written time axis of a score: divisions, measures and their beats as
// musicians count them, and where a file tick is written. One for all parts
// of a score, so that their measures line up.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "score/score.h"

namespace fretwright::score {

struct GridMeasure {
  Tick start = 0;       // in divisions from the start of the score
  Tick length = 0;      // what the measure holds, in divisions
  Tick start_tick = 0;  // in file ticks
  Tick beat = 1;        // a quarter in 4/4, a dotted quarter in 6/8, in divisions
  int numerator = 4;
  int denominator = 4;
  bool compound = false;  // beats of three: 6/8, 9/8, 12/8, 3/8
  // The meter of what the measure holds: its own, or a shorter one where a
  // meter event cuts it short (3/8 for half a bar of 6/8).
  int held_numerator = 4;
  int held_denominator = 4;
  bool short_of_meter() const { return held_numerator != numerator || held_denominator != denominator; }
};

// The first of `size` items at which `before` turns false (it holds for a
// prefix of them), found from `near`, the answer of a lookup a little before:
// a few steps forward from there for lookups in order, else a search by halves.
template <typename Before>
std::size_t first_not_before(std::size_t size, std::size_t near, const Before& before) {
  constexpr std::size_t walk_limit = 8;
  std::size_t low = 0;
  std::size_t high = size;
  std::size_t at = std::min(near, size);
  if (at == 0 || before(at - 1)) {
    for (std::size_t steps = 0; steps < walk_limit && at < size && before(at); ++steps) ++at;
    if (at == size || !before(at)) return at;
    low = at + 1;
  } else {
    high = at - 1;  // where `before` is known false
  }
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (before(middle)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// `quantize` in RhythmGrid: the finest straight value in notes a whole; each
// beat takes the simplest subdivision up to it that explains its onsets.
// 0 keeps the file's ticks.
inline constexpr int quantize_auto = 32;

class RhythmGrid {
 public:
  RhythmGrid(const FingeredScore& score, int quantize);

  int divisions() const { return divisions_; }  // per quarter note
  int division() const { return division_; }    // file ticks per quarter
  bool quantized() const { return finest_ > 0; }
  // Notes a whole of the finest straight value, 0 unquantized.
  int finest() const { return finest_; }

  const std::vector<GridMeasure>& measures() const { return measures_; }
  Tick end() const { return measures_.back().start + measures_.back().length; }
  // The index of the measure holding `position` (the last for positions past it).
  std::size_t measure_at(Tick position) const;
  // The index of the measure holding file tick `tick`.
  std::size_t measure_at_tick(Tick tick) const;
  // The same two found from `near`, the answer for a position or tick a little
  // before: a walk forward for lookups in time order, a search otherwise.
  std::size_t measure_at(Tick position, std::size_t near) const;
  std::size_t measure_at_tick(Tick tick, std::size_t near) const;
  // `position` of a file tick, the measure found from `near` as above and left there.
  Tick position(Tick tick, std::size_t& near) const;
  // `tick` in divisions from the start of its measure, unrounded.
  double offset_of_tick(const GridMeasure& measure, Tick tick) const;
  // Where a file tick is written: the nearest point of the finest straight
  // grid (the tick itself unquantized), never past the end. For marks; notes
  // take the grid of their beat.
  Tick position(Tick tick) const;

  // The subdivisions a beat of `measure` may take, simplest first: the
  // number of equal steps the beat is cut into (3 and 6 in simple meters
  // are tuplets). Only straight ones for a short last beat.
  const std::vector<int>& subdivisions(const GridMeasure& measure, bool short_beat) const;

 private:
  Tick units_of_tick(Tick tick) const;  // rounded to the nearest division
  void choose_divisions(const FingeredScore& score, int quantize);
  void build_measures(const FingeredScore& score);

  int division_ = 480;
  int divisions_ = 480;
  int finest_ = 0;
  std::vector<GridMeasure> measures_;
  // Subdivisions by (compound, short beat, denominator exponent).
  std::vector<std::vector<int>> subdivisions_;
};

// The changes of a key map one at a time, each where the grid writes it, for
// measures taken in order.
class KeyWalk {
 public:
  KeyWalk(const std::vector<KeyChange>& key_map, const RhythmGrid& grid)
      : key_map_(key_map), grid_(grid), near_(grid.measures().size()) {}

  // The next change written at or before `position`; nullptr once none is left there.
  const KeyChange* next_by(Tick position) {
    if (next_ == key_map_.size() || grid_.position(key_map_[next_].tick, near_) > position) return nullptr;
    return &key_map_[next_++];
  }

 private:
  const std::vector<KeyChange>& key_map_;
  const RhythmGrid& grid_;
  std::size_t next_ = 0;
  std::size_t near_;  // where the grid's lookups stand
};

}  // namespace fretwright::score
