/*
 * Builds a fingered score in memory through chained calls, so that a test can state its notes
 * directly. The constructor sets a tempo, a 4/4 meter and a first part, and each note goes to the
 * part added last. Nothing is sorted: parts, notes and map entries stay in the order of the calls.
 */
#pragma once
// Small fingered scores for the writers' tests, built note by note.
#include <string>
#include <utility>

#include "score/score.h"

namespace fretwright::testing {

class FingeredScoreBuilder {
 public:
  explicit FingeredScoreBuilder(int division = 480) {
    score_.file = "example.mid";
    score_.division = division;
    score_.tempo_map = {{0, 500000}};
    score_.meter_map = {{0, 4, 4}};
    add_part("Guitar");
  }

  // Starts another part; notes go to the newest part.
  FingeredScoreBuilder& add_part(std::string name, int capo = 0) {
    score::FingeredPart part;
    part.part.name = std::move(name);
    // Taken before the push, so the first part gets track 1 and the second track 2.
    part.part.tracks = {static_cast<int>(score_.parts.size()) + 1};
    part.part.program = 24;
    part.instrument.tuning_name = "standard";
    part.instrument.open_pitches = {40, 45, 50, 55, 59, 64};
    part.instrument.capo = capo;
    score_.parts.push_back(std::move(part));
    return *this;
  }

  // On the highest string that reaches the pitch, as the first position would have it.
  FingeredScoreBuilder& note(score::Tick onset, score::Tick duration, int pitch, int voice = 1) {
    score::FingeredPart& part = score_.parts.back();
    const auto& open = part.instrument.open_pitches;
    const int capo = part.instrument.capo;
    int string = static_cast<int>(open.size());
    for (int s = 1; s <= static_cast<int>(open.size()); ++s) {
      // Strings count from 1 at the highest while open_pitches runs lowest first, hence size minus
      // s. Pitch 60 without a capo fails on 64 and stops at 59: string 2, fret 1. With capo 2 it
      // stops at 55 + 2: string 3, fret 3.
      if (pitch >= open[open.size() - static_cast<std::size_t>(s)] + capo) {
        string = s;
        break;
      }
    }
    const int fret = pitch - open[open.size() - static_cast<std::size_t>(string)] - capo;
    score::FingeredNote n;
    n.onset = onset;
    n.duration = duration;
    n.pitch = static_cast<std::uint8_t>(pitch);
    n.source_pitch = n.pitch;
    n.velocity = 90;
    n.voice = voice;
    n.string = string;
    n.fret = fret;
    part.notes.push_back(n);
    return *this;
  }

  FingeredScoreBuilder& meter(score::Tick tick, int numerator, int denominator) {
    // An entry at tick 0 replaces the default and clears whatever was added before, so it has to
    // come ahead of later changes.
    if (tick == 0) score_.meter_map.clear();
    score_.meter_map.push_back({tick, numerator, denominator});
    return *this;
  }

  FingeredScoreBuilder& tempo(score::Tick tick, std::uint32_t microseconds_per_quarter) {
    if (tick == 0) score_.tempo_map.clear();
    score_.tempo_map.push_back({tick, microseconds_per_quarter});
    return *this;
  }

  score::FingeredScore& score() { return score_; }
  score::FingeredScore build() const { return score_; }

 private:
  score::FingeredScore score_;
};

}  // namespace fretwright::testing
