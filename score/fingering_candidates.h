#pragma once
// The fingerings of each chord that the search weighs against each other.
// Internal to the fingering.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "score/fingering_cost.h"
#include "score/fingering_layout.h"

namespace fretwright::score::fingering {

// The candidate fingerings of every chord, flat.
struct Candidates {
  std::vector<std::uint32_t> first;   // per chord: its first candidate; one extra at the end
  std::vector<std::uint32_t> offset;  // per candidate: where its strings and frets start
  std::vector<std::int8_t> strings;   // per candidate and note of its chord, in chord order
  std::vector<std::int8_t> frets;
  std::vector<ChordShape> shapes;
  std::vector<double> static_costs;                          // static_cost of each shape
  std::vector<std::vector<std::uint32_t>> baseline_choices;  // per baseline, per chord: the candidate it took

  void add(const std::int8_t* strings, const std::int8_t* frets, int count, int span, bool grips,
           const FingeringWeights& weights);
  // The same with its shape and static cost worked out before.
  void add(const std::int8_t* strings, const std::int8_t* frets, int count, const ChordShape& shape, double cost);
};

// Every chord's fingerings within the limits (a bounded few: the cheapest of
// each hand position first), and the baselines' choices besides, so that the
// search always has a fingering of its own and never one worse than theirs.
Candidates gather_candidates(const std::vector<FingeredNote>& notes, const ChordLayout& layout, const Fretboard& board,
                             int span, const FingeringWeights& weights, const std::vector<const Placement*>& baselines);

// True when the pitches (highest first, at most 8) can be fingered within the limits.
bool fits_limits(const int* pitches, int count, const Fretboard& board, int span);

// fits_limits of pitches in any order, remembered for the next time the
// same pitches come.
class LimitCheck {
 public:
  LimitCheck(const Fretboard& board, int span) : board_(board), span_(span) {}
  bool fits(const int* pitches, int count);

 private:
  const Fretboard& board_;
  int span_;
  std::unordered_map<std::uint64_t, bool> known_;
  std::uint64_t last_key_ = 0;  // no key: a key holds its count
  bool last_fits_ = true;
};

}  // namespace fretwright::score::fingering
