#pragma once
// Keys for a file that has no key signature: a pitch-class profile of each
// measure, compared with the major and minor key profiles, and a key for
// each run of measures where the music stays in one key.
#include <array>
#include <map>
#include <vector>

#include "score/measures.h"
#include "score/score.h"

namespace fretwright::score {

class KeyEvidence {
 public:
  KeyEvidence(const std::vector<MeterChange>& meter_map, int division);

  // A note's weight is its length in quarters, at most a whole note.
  void add(Tick onset, Tick duration, int pitch);

  // Sorted by tick, the first at 0; empty when no note was added. A key
  // changes only where the music stays in the new key for some measures
  // (of those with notes), and always at the start of a measure.
  std::vector<KeyChange> keys() const;

 private:
  const std::vector<MeterChange>& meter_map_;
  int division_;
  bool meters_in_order_;
  std::map<Tick, std::array<double, 12>> weights_;  // by the start of each measure with notes, by pitch class
  // The measure of the last note: the ticks [from, to) that share it, and its weights.
  Tick from_ = 0;
  Tick to_ = 0;
  std::array<double, 12>* last_ = nullptr;
};

// The best key of one pitch-class profile (weights by pitch class, C first).
KeyChange best_key(const std::array<double, 12>& weights);

}  // namespace fretwright::score
