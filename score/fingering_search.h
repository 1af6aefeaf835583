#pragma once
// The search for the cheapest way through the candidates: a Viterbi over
// (candidate, hand position), each hand carrying the notes it still holds.
// Internal to the fingering.
#include <array>
#include <cstdint>
#include <vector>

#include "score/fingering_candidates.h"
#include "score/fingering_layout.h"

namespace fretwright::score::fingering {

struct SearchResult {
  Placement placement;
  std::vector<std::uint32_t> chosen;  // per chord: the candidate taken
  double cost = 0;
};

// The cheapest candidate of every chord under the hand model of
// fingering_cost.h.
SearchResult search_hands(const Fretboard& board, const ChordLayout& layout, const ChordTiming& timing,
                          const Candidates& candidates, int span, const FingeringWeights& weights);

// Of three fingerings, candidate `(*chosen[n])[c]` for every chord c, the
// first that costs least, each costed as search_hands would cost it alone
// (the cheapest hand positions for it): its index and its cost. A fingering
// whose cost cannot be lower than the one to beat is not costed.
struct Cheapest {
  std::size_t index = 0;
  double cost = 0;
};
Cheapest cheapest_of(const Fretboard& board, const ChordLayout& layout, const ChordTiming& timing,
                     const Candidates& candidates, const std::array<const std::vector<std::uint32_t>*, 3>& chosen,
                     int span, const FingeringWeights& weights);

// The same for strings and frets given per position in the chord order.
double placement_cost(const Fretboard& board, const ChordLayout& layout, const ChordTiming& timing,
                      const Placement& placement, int span, const FingeringWeights& weights);

}  // namespace fretwright::score::fingering
