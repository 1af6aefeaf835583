#pragma once
// The search for the cheapest way through the candidates: a Viterbi over
// (candidate, hand position), each hand carrying the notes it still holds.
// Internal to the fingering.
#include "score/fingering_candidates.h"
#include "score/fingering_layout.h"

namespace fretwright::score::fingering {

struct SearchResult {
  Placement placement;
  double cost = 0;
};

// The cheapest candidate of every chord under the hand model of
// fingering_cost.h; with one candidate a chord, the cost of that placement.
SearchResult search_hands(const Fretboard& board, const ChordLayout& layout, const ChordTiming& timing,
                          const Candidates& candidates, int span, const FingeringWeights& weights);

}  // namespace fretwright::score::fingering
