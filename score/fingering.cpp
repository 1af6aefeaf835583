/*
 * Turns the pitches of a part into strings and frets, and prices the result. Notes are grouped
 * into chords by a layout, and a placement holds one string and fret for each entry of that
 * layout's order, so the two must be used together. Two greedy passes give the simple strategies
 * and also serve as rivals to the search, whose result is kept only if neither of them costs less.
 * The cost function rebuilds the same layout and timing from notes already fingered, which keeps
 * costs comparable across strategies.
 */
#include "score/fingering.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "score/fingering_candidates.h"
#include "score/fingering_cost.h"
#include "score/fingering_layout.h"
#include "score/fingering_search.h"

namespace fretwright::score {

namespace {

using fingering::ChordLayout;
using fingering::Fretboard;
using fingering::Placement;

// The baselines: each chord highest note first, on the free string whose
// fret is nearest the hand (open strings at distance 0), or lowest.
Placement place_greedy(const std::vector<FingeredNote>& notes, const ChordLayout& layout, const Fretboard& board,
                       bool nearest) {
  Placement placement(layout.order.size());
  // The hand starts at the nut and carries over from chord to chord, so chords must be placed in
  // time order.
  int position = 0;
  for (std::size_t c = 0; c + 1 < layout.first.size(); ++c) {
    std::uint32_t used = 0;
    int lowest_fretted = -1;
    for (std::uint32_t p = layout.first[c]; p < layout.first[c + 1]; ++p) {
      const int pitch = notes[layout.order[p]].pitch;
      int best_string = -1;
      int best_fret = 0;
      int best_key = std::numeric_limits<int>::max();
      // The first pass takes free strings only. If it finds none, the second allows taken ones, so
      // two notes of a chord may then share a string.
      for (int pass = 0; pass < 2 && best_string < 0; ++pass) {
        for (int s = 0; s < board.strings; ++s) {
          if (pass == 0 && (used & (1u << s))) continue;
          const int fret = board.fret_of(pitch, s);
          if (fret < 0) continue;
          const int key = nearest ? (fret == 0 ? 0 : std::abs(fret - position)) : fret;
          // On equal distance the lower fret wins: with the hand at 5, frets 3 and 7 are both 2
          // away and 3 is taken.
          if (key < best_key || (key == best_key && fret < best_fret)) {
            best_key = key;
            best_string = s;
            best_fret = fret;
          }
        }
      }
      if (best_string < 0) {  // off the instrument: the caller folds such notes first
        best_string = 0;
        best_fret = static_cast<std::int8_t>(std::clamp(pitch - board.open[0], 0, board.top_fret));
      }
      used |= 1u << best_string;
      placement.strings[p] = static_cast<std::int8_t>(best_string);
      placement.frets[p] = static_cast<std::int8_t>(best_fret);
      // Open strings are left out, as they say nothing about where the hand is.
      if (best_fret > 0 && (lowest_fretted < 0 || best_fret < lowest_fretted)) lowest_fretted = best_fret;
    }
    // Frets 0, 7 and 5 move the hand to 5; a chord of open strings only leaves it where it was.
    if (lowest_fretted >= 0) position = lowest_fretted;
  }
  return placement;
}

// Whether a term weighs the figures a part repeats.
bool uses_figures(const FingeringWeights& w) { return w.pattern != 0 || w.pattern_step != 0; }

// Placements count strings from 0, notes from 1.
void apply(const Placement& placement, const ChordLayout& layout, std::vector<FingeredNote>& notes) {
  for (std::size_t p = 0; p < layout.order.size(); ++p) {
    FingeredNote& note = notes[layout.order[p]];
    note.string = placement.strings[p] + 1;
    note.fret = placement.frets[p];
  }
  // The first of each pair indexes the notes and the second the placement, so a doubled note takes
  // the string and fret of its twin.
  for (const auto& [note, twin] : layout.doubles) {
    notes[note].string = placement.strings[twin] + 1;
    notes[note].fret = placement.frets[twin];
  }
}

}  // namespace

double finger_notes(std::vector<FingeredNote>& notes, const Instrument& instrument, const FingeringOptions& options) {
  const Fretboard board(instrument);
  // Returns before anything is written, so the notes keep the strings and frets they came with.
  if (board.strings == 0 || notes.empty()) return 0;
  const ChordLayout layout = fingering::layout_chords(notes);
  const int span = std::max(1, options.span);
  const Placement nearest = place_greedy(notes, layout, board, true);
  if (options.strategy == Strategy::nearest) {
    apply(nearest, layout, notes);
    // The cost is read back from the notes, so the placement has to be applied first.
    return fingering_cost(notes, instrument, options);
  }
  const Placement lowest = place_greedy(notes, layout, board, false);
  if (options.strategy == Strategy::lowest) {
    apply(lowest, layout, notes);
    return fingering_cost(notes, instrument, options);
  }
  fingering::ChordTiming timing = fingering::time_chords(notes, layout, options.division);
  if (uses_figures(options.weights)) fingering::find_figures(layout, timing);
  // The order of the baselines here fixes the order of baseline_choices: 0 is nearest, 1 is
  // lowest.
  const fingering::Candidates candidates =
      fingering::gather_candidates(notes, layout, board, span, options.weights, {&nearest, &lowest});
  const fingering::SearchResult found =
      fingering::search_hands(board, layout, timing, candidates, span, options.weights);
  // A hand carries what it holds from the cheapest way to it, so the search
  // is not exact: its result is costed alone, as any fingering is, and a
  // baseline that costs less is taken instead.
  const fingering::Cheapest cheapest = fingering::cheapest_of(
      board, layout, timing, candidates,
      {&found.chosen, &candidates.baseline_choices[0], &candidates.baseline_choices[1]}, span, options.weights);
  // Same order as the choices handed to cheapest_of, since its index picks from this array.
  const Placement* const choices[] = {&found.placement, &nearest, &lowest};
  apply(*choices[cheapest.index], layout, notes);
  return cheapest.cost;
}

double fingering_cost(const std::vector<FingeredNote>& notes, const Instrument& instrument,
                      const FingeringOptions& options) {
  const Fretboard board(instrument);
  if (board.strings == 0 || notes.empty()) return 0;
  const ChordLayout layout = fingering::layout_chords(notes);
  fingering::ChordTiming timing = fingering::time_chords(notes, layout, options.division);
  if (uses_figures(options.weights)) fingering::find_figures(layout, timing);
  Placement placement(layout.order.size());
  for (std::size_t p = 0; p < layout.order.size(); ++p) {
    const FingeredNote& note = notes[layout.order[p]];
    // Out-of-range values are pulled in, not refused: on six strings, string 0 is costed as the
    // first and 9 as the last.
    placement.strings[p] = static_cast<std::int8_t>(std::clamp(note.string - 1, 0, board.strings - 1));
    placement.frets[p] = static_cast<std::int8_t>(std::clamp(note.fret, 0, 127));
  }
  return fingering::placement_cost(board, layout, timing, placement, std::max(1, options.span), options.weights);
}

bool chord_fits_limits(const int* pitches, int count, const Instrument& instrument, int span) {
  // An empty chord fits; a negative count or more than eight notes does not. This must come before
  // the copy, which has room for eight.
  if (count <= 0 || count > 8) return count == 0;
  const Fretboard board(instrument);
  // In the search's order, so that both find the same within its bounds.
  std::array<int, 8> sorted{};
  std::copy(pitches, pitches + count, sorted.begin());
  std::stable_sort(sorted.begin(), sorted.begin() + count, [](int a, int b) { return a > b; });
  return fingering::fits_limits(sorted.data(), count, board, std::max(1, span));
}

}  // namespace fretwright::score
