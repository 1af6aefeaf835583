#pragma once
// The written time axis of a score: divisions, measures and their beats as
// musicians count them, and where a file tick is written. One for all parts
// of a score, so that their measures line up.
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

}  // namespace fretwright::score
