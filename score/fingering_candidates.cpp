#include "score/fingering_candidates.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace fretwright::score::fingering {

namespace {

// Candidates kept for one chord: enough for every hand position the chord
// can be played in, few enough that the search stays linear and fast.
constexpr std::size_t max_candidates = 8;
// Of which on open strings only, which differ in strings alone.
constexpr std::size_t max_open_candidates = 3;
// Work bounds of the enumeration of one chord's fingerings.
constexpr long max_search_nodes = 20000;
constexpr std::size_t max_leaves = 256;
// Distinct chords whose fingerings are remembered during one search.
constexpr std::size_t max_kept_chords = 4096;

struct Fingering {
  std::array<std::int8_t, 8> strings;
  std::array<std::int8_t, 8> frets;
  ChordShape shape;
  double cost;
};

class ChordSearch {
 public:
  ChordSearch(const Fretboard& board, int span, const FingeringWeights& weights)
      : board_(board), span_(span), weights_(weights) {}

  // Fingerings of the chord within the limits (at most `leaf_limit`), the
  // pitches highest first; always in the same order for the same chord.
  const std::vector<Fingering>& enumerate(const int* pitches, int count, std::size_t leaf_limit = max_leaves) {
    leaves_.clear();
    nodes_ = 0;
    leaf_limit_ = leaf_limit;
    within_limits_ = true;
    if (count <= board_.strings && count <= 8) descend(pitches, count, 0, 0, -1, -1, 0, 0);
    return leaves_;
  }

  // A chord no fingering plays within the limits still has fingerings on
  // strings of their own, one at each hand position: which of them is
  // played decides what the chords around it can hold.
  const std::vector<Fingering>& enumerate_beyond_limits(const int* pitches, int count) {
    leaves_.clear();
    nodes_ = 0;
    leaf_limit_ = max_leaves;
    within_limits_ = false;
    if (count <= board_.strings && count <= 8) descend(pitches, count, 0, 0, -1, -1, 0, 0);
    return leaves_;
  }

 private:
  // `above` counts fretted notes above the lowest fretted fret so far: the
  // lowest only falls, so they stay above it and each needs a finger of its
  // own besides the one at the lowest fret.
  void descend(const int* pitches, int count, int index, std::uint32_t used, int low, int high, int fretted,
               int above) {
    if (leaves_.size() >= leaf_limit_ || ++nodes_ > max_search_nodes) return;
    if (index == count) {
      const ChordShape shape =
          shape_of(current_.strings.data(), current_.frets.data(), count, span_, has_grips(board_));
      if (!shape.violation || !within_limits_)
        leaves_.push_back({current_.strings, current_.frets, shape, static_cost(shape, weights_)});
      return;
    }
    for (int s = 0; s < board_.strings; ++s) {
      if (used & (1u << s)) continue;
      const int fret = board_.fret_of(pitches[index], s);
      if (fret < 0) continue;
      int new_low = low;
      int new_high = high;
      int new_above = above;
      if (fret > 0) {
        if (low < 0 || fret < low) {
          new_low = fret;
          new_above = fretted;
        } else if (fret > low) {
          ++new_above;
        }
        new_high = std::max(high, fret);
        if (within_limits_ && (new_high - new_low > span_ || new_above >= max_fingers)) continue;
      }
      current_.strings[static_cast<std::size_t>(index)] = static_cast<std::int8_t>(s);
      current_.frets[static_cast<std::size_t>(index)] = static_cast<std::int8_t>(fret);
      descend(pitches, count, index + 1, used | (1u << s), new_low, new_high, fretted + (fret > 0), new_above);
    }
  }

  const Fretboard& board_;
  int span_;
  const FingeringWeights& weights_;
  std::vector<Fingering> leaves_;
  Fingering current_{};
  long nodes_ = 0;
  std::size_t leaf_limit_ = max_leaves;
  bool within_limits_ = true;
};

// The fingerings kept of a chord's: the cheapest of each lowest fret first,
// then the cheapest others; few of open strings only.
std::vector<Fingering> select(const std::vector<Fingering>& leaves) {
  std::vector<std::size_t> ranked(leaves.size());
  for (std::size_t i = 0; i < leaves.size(); ++i) ranked[i] = i;
  std::stable_sort(ranked.begin(), ranked.end(),
                   [&](std::size_t a, std::size_t b) { return leaves[a].cost < leaves[b].cost; });
  std::array<bool, 32> position_taken{};
  std::vector<bool> taken(leaves.size(), false);
  std::size_t kept = 0;
  std::size_t open_kept = 0;
  const auto take = [&](std::size_t i) {
    const bool open_only = leaves[i].shape.min_fret < 0;
    if (kept >= max_candidates || taken[i] || (open_only && open_kept >= max_open_candidates)) return;
    taken[i] = true;
    ++kept;
    open_kept += open_only;
  };
  for (std::size_t i : ranked) {
    const auto position = static_cast<std::size_t>(leaves[i].shape.min_fret + 1);
    if (!position_taken[position]) {
      position_taken[position] = true;
      take(i);
    }
  }
  for (std::size_t i : ranked) take(i);
  std::vector<Fingering> out;
  out.reserve(kept);
  for (std::size_t i : ranked)
    if (taken[i]) out.push_back(leaves[i]);
  return out;
}

// A loop rather than std::equal, which calls memcmp for the one or few
// strings of a chord.
bool same_strings(const std::int8_t* a, const std::int8_t* b, int count) {
  for (int i = 0; i < count; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

void Candidates::add(const std::int8_t* chord_strings, const std::int8_t* chord_frets, int count, int span, bool grips,
                     const FingeringWeights& weights) {
  const ChordShape shape = shape_of(chord_strings, chord_frets, count, span, grips);
  add(chord_strings, chord_frets, count, shape, static_cost(shape, weights));
}

void Candidates::add(const std::int8_t* chord_strings, const std::int8_t* chord_frets, int count,
                     const ChordShape& shape, double cost) {
  offset.push_back(static_cast<std::uint32_t>(strings.size()));
  strings.insert(strings.end(), chord_strings, chord_strings + count);
  frets.insert(frets.end(), chord_frets, chord_frets + count);
  shapes.push_back(shape);
  static_costs.push_back(cost);
}

Candidates gather_candidates(const std::vector<FingeredNote>& notes, const ChordLayout& layout, const Fretboard& board,
                             int span, const FingeringWeights& weights,
                             const std::vector<const Placement*>& baselines) {
  Candidates out;
  const std::size_t chords = layout.chords();
  // About four candidates a chord.
  out.first.reserve(chords + 1);
  out.offset.reserve(chords * 4);
  out.shapes.reserve(chords * 4);
  out.static_costs.reserve(chords * 4);
  out.strings.reserve(layout.order.size() * 4);
  out.frets.reserve(layout.order.size() * 4);
  out.baseline_choices.resize(baselines.size());
  for (auto& choices : out.baseline_choices) choices.reserve(chords);
  ChordSearch search(board, span, weights);
  // Chords recur: what a set of pitches keeps is kept for its next time.
  std::unordered_map<std::uint64_t, std::vector<Fingering>> kept;
  std::array<std::vector<Fingering>, 256> single_notes;  // by pitch
  std::array<int, 8> pitches{};
  for (std::size_t c = 0; c < chords; ++c) {
    out.first.push_back(static_cast<std::uint32_t>(out.shapes.size()));
    const std::uint32_t first = layout.first[c];
    const int count = static_cast<int>(layout.size_of(c));
    if (count == 1) {
      // A single note: one candidate per string that has it, worked out
      // once a pitch.
      const int pitch = notes[layout.order[first]].pitch;
      std::vector<Fingering>& on_strings = single_notes[static_cast<std::size_t>(pitch) & 0xFFu];
      if (on_strings.empty()) {
        for (int s = 0; s < board.strings; ++s) {
          const int fret = board.fret_of(pitch, s);
          if (fret < 0) continue;
          Fingering one{};
          one.strings[0] = static_cast<std::int8_t>(s);
          one.frets[0] = static_cast<std::int8_t>(fret);
          one.shape = shape_of(one.strings.data(), one.frets.data(), 1, span, has_grips(board));
          one.cost = static_cost(one.shape, weights);
          on_strings.push_back(one);
        }
      }
      for (const Fingering& one : on_strings) out.add(one.strings.data(), one.frets.data(), 1, one.shape, one.cost);
      // The baselines chose among these, unless the note is off the instrument.
    } else if (count <= 8) {
      std::uint64_t key = static_cast<std::uint64_t>(count);
      for (int i = 0; i < count; ++i) {
        pitches[static_cast<std::size_t>(i)] = notes[layout.order[first + static_cast<std::uint32_t>(i)]].pitch;
        key = key << 7 | static_cast<std::uint64_t>(pitches[static_cast<std::size_t>(i)] & 0x7F);
      }
      auto known = kept.find(key);
      if (known == kept.end()) {
        if (kept.size() >= max_kept_chords) kept.clear();
        const std::vector<Fingering>* found = &search.enumerate(pitches.data(), count);
        if (found->empty()) found = &search.enumerate_beyond_limits(pitches.data(), count);
        known = kept.emplace(key, select(*found)).first;
      }
      for (const Fingering& fingering : known->second)
        out.add(fingering.strings.data(), fingering.frets.data(), count, fingering.shape, fingering.cost);
    }
    for (std::size_t b = 0; b < baselines.size(); ++b) {
      const std::int8_t* strings = baselines[b]->strings.data() + first;
      const std::int8_t* frets = baselines[b]->frets.data() + first;
      auto k = out.first.back();
      while (k < out.shapes.size() && !same_strings(strings, out.strings.data() + out.offset[k], count)) ++k;
      if (k == out.shapes.size()) out.add(strings, frets, count, span, has_grips(board), weights);
      out.baseline_choices[b].push_back(k);
    }
  }
  out.first.push_back(static_cast<std::uint32_t>(out.shapes.size()));
  return out;
}

bool fits_limits(const int* pitches, int count, const Fretboard& board, int span) {
  ChordSearch search(board, span, steel_weights);
  return !search.enumerate(pitches, count, 1).empty();
}

bool LimitCheck::fits(const int* pitches, int count) {
  if (count <= 0) return true;
  if (count > board_.strings || count > 8) return false;
  std::array<int, 8> sorted{};
  for (int i = 0; i < count; ++i) {  // highest first
    int at = i;
    for (; at > 0 && sorted[static_cast<std::size_t>(at - 1)] < pitches[i]; --at)
      sorted[static_cast<std::size_t>(at)] = sorted[static_cast<std::size_t>(at - 1)];
    sorted[static_cast<std::size_t>(at)] = pitches[i];
  }
  std::uint64_t key = static_cast<std::uint64_t>(count);
  for (int i = 0; i < count; ++i)
    key = key << 7 | static_cast<std::uint64_t>(sorted[static_cast<std::size_t>(i)] & 0x7F);
  if (key == last_key_) return last_fits_;
  last_key_ = key;
  if (const auto known = known_.find(key); known != known_.end()) return last_fits_ = known->second;
  if (known_.size() >= max_kept_chords) known_.clear();
  last_fits_ = fits_limits(sorted.data(), count, board_, span_);
  known_.emplace(key, last_fits_);
  return last_fits_;
}

}  // namespace fretwright::score::fingering
