#pragma once
// Keys for a file that has no key signature: a pitch-class profile of each
// measure, compared with the major and minor key profiles, and a key for
// each run of measures where the music stays in one key.
#include <array>
#include <vector>

#include "measures.h"
#include "score.h"

namespace fretwright::score {

class KeyEvidence {
 public:
  KeyEvidence(const std::vector<MeterChange>& meter_map, int division, Tick end);

  // A note's weight is its length in quarters, at most a whole note.
  void add(Tick onset, Tick duration, int pitch);

  // Sorted by tick, the first at 0; empty when no note was added. A key
  // changes only where the music stays in the new key for some measures.
  std::vector<KeyChange> keys() const;

 private:
  std::size_t measure_of(Tick tick) const;

  int division_;
  std::vector<Measure> measures_;
  std::vector<std::array<float, 12>> weights_;  // per measure, by pitch class
  bool any_ = false;
};

// The best key of one pitch-class profile (weights by pitch class, C first).
KeyChange best_key(const std::array<double, 12>& weights);

}  // namespace fretwright::score
