#include "fingering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "fingering_cost.h"

namespace fretwright::score {

namespace {

using fingering::ChordShape;

// Candidates kept for one chord: enough for every hand position the chord
// can be played in, few enough that the search stays linear and fast.
constexpr std::size_t max_candidates = 24;
// Of which on open strings only: each of them is a state per hand position
// in the search, so they are kept few.
constexpr std::size_t max_open_candidates = 4;
// Work bounds of the enumeration of one chord's fingerings.
constexpr long max_search_nodes = 20000;
constexpr std::size_t max_leaves = 256;
// Distinct chords whose fingerings are remembered during one search.
constexpr std::size_t max_kept_chords = 4096;

// Internally string 0 is the highest, as in the tab.
struct Fretboard {
  explicit Fretboard(const Instrument& instrument) {
    strings = static_cast<int>(std::min<std::size_t>(instrument.open_pitches.size(), 8));
    for (int s = 0; s < strings; ++s)
      open[s] = instrument.open_pitches[static_cast<std::size_t>(strings - 1 - s)] + instrument.capo;
    top_fret = std::max(0, instrument.frets - instrument.capo);
  }
  int fret_of(int pitch, int string) const {
    const int fret = pitch - open[string];
    return fret >= 0 && fret <= top_fret ? fret : -1;
  }
  int strings = 0;
  std::array<int, 8> open{};
  int top_fret = 0;
};

// The notes in chord order: by onset, then highest pitch first.
struct ChordLayout {
  std::vector<std::uint32_t> order;  // indices into the notes
  std::vector<std::uint32_t> first;  // per chord: its first position in `order`; one extra at the end
};

ChordLayout layout_chords(const std::vector<FingeredNote>& notes) {
  ChordLayout layout;
  const std::size_t n = notes.size();
  layout.order.resize(n);
  for (std::size_t i = 0; i < n; ++i) layout.order[i] = static_cast<std::uint32_t>(i);
  for (std::size_t i = 0; i < n;) {
    std::size_t end = i + 1;
    while (end < n && notes[end].onset == notes[i].onset) ++end;
    if (end - i > 1)
      std::stable_sort(layout.order.begin() + static_cast<long>(i), layout.order.begin() + static_cast<long>(end),
                       [&](std::uint32_t a, std::uint32_t b) { return notes[a].pitch > notes[b].pitch; });
    layout.first.push_back(static_cast<std::uint32_t>(i));
    i = end;
  }
  layout.first.push_back(static_cast<std::uint32_t>(n));
  return layout;
}

// Strings and frets per position in the chord order.
struct Placement {
  std::vector<std::int8_t> strings;
  std::vector<std::int8_t> frets;
  explicit Placement(std::size_t n) : strings(n, 0), frets(n, 0) {}
};

// What the costs need to know of the time around each chord.
struct ChordTiming {
  std::vector<double> factor;  // per chord: time_factor of the move into it (chord 0: unused)
  std::vector<Tick> next_onset;  // per chord: onset of the next chord, or the largest tick for the last
};

ChordTiming time_chords(const std::vector<FingeredNote>& notes, const ChordLayout& layout, int division) {
  ChordTiming timing;
  const std::size_t chords = layout.first.size() - 1;
  timing.factor.assign(chords, 1.0);
  timing.next_onset.assign(chords, std::numeric_limits<Tick>::max());
  for (std::size_t c = 0; c + 1 < chords; ++c) {
    const Tick onset = notes[layout.order[layout.first[c]]].onset;
    const Tick next = notes[layout.order[layout.first[c + 1]]].onset;
    Tick end = onset;
    for (std::uint32_t p = layout.first[c]; p < layout.first[c + 1]; ++p) {
      const FingeredNote& note = notes[layout.order[p]];
      end = std::max(end, note.onset + note.duration);
    }
    timing.next_onset[c] = next;
    timing.factor[c + 1] = fingering::time_factor(next - onset, division, end <= next);
  }
  return timing;
}

ChordShape chord_shape(const std::vector<FingeredNote>& notes, const ChordLayout& layout, const ChordTiming& timing,
                       std::size_t chord, const std::int8_t* strings, const std::int8_t* frets, int span) {
  const std::uint32_t first = layout.first[chord];
  const int count = static_cast<int>(layout.first[chord + 1] - first);
  const Tick next = timing.next_onset[chord];
  return fingering::shape_of(strings, frets, count, span, [&](int i) {
    const FingeredNote& note = notes[layout.order[first + static_cast<std::uint32_t>(i)]];
    return note.onset + note.duration > next;
  });
}

// The baselines: each chord highest note first, on the free string whose
// fret is nearest the hand (open strings at distance 0), or lowest.
Placement place_greedy(const std::vector<FingeredNote>& notes, const ChordLayout& layout, const Fretboard& board,
                       bool nearest) {
  Placement placement(notes.size());
  int position = 0;
  for (std::size_t c = 0; c + 1 < layout.first.size(); ++c) {
    std::uint32_t used = 0;
    int lowest_fretted = -1;
    for (std::uint32_t p = layout.first[c]; p < layout.first[c + 1]; ++p) {
      const int pitch = notes[layout.order[p]].pitch;
      int best_string = -1;
      int best_fret = 0;
      int best_key = std::numeric_limits<int>::max();
      for (int pass = 0; pass < 2 && best_string < 0; ++pass) {
        for (int s = 0; s < board.strings; ++s) {
          if (pass == 0 && (used & (1u << s))) continue;
          const int fret = board.fret_of(pitch, s);
          if (fret < 0) continue;
          const int key = nearest ? (fret == 0 ? 0 : std::abs(fret - position)) : fret;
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
      if (best_fret > 0 && (lowest_fretted < 0 || best_fret < lowest_fretted)) lowest_fretted = best_fret;
    }
    if (lowest_fretted >= 0) position = lowest_fretted;
  }
  return placement;
}

// The candidate fingerings of every chord, flat.
struct Candidates {
  std::vector<std::uint32_t> first;  // per chord: its first candidate; one extra at the end
  std::vector<std::uint32_t> offset;  // per candidate: where its strings and frets start
  std::vector<std::int8_t> strings;
  std::vector<std::int8_t> frets;
  std::vector<ChordShape> shapes;
};

struct Leaf {
  std::array<std::int8_t, 8> strings;
  std::array<std::int8_t, 8> frets;
  ChordShape shape;
};

class ChordSearch {
 public:
  ChordSearch(const Fretboard& board, int span) : board_(board), span_(span) {}

  // Fingerings of the chord within the limits (at most `leaf_limit`), the
  // pitches highest first; always in the same order for the same chord.
  template <typename ShapeOf>
  const std::vector<Leaf>& enumerate(const int* pitches, int count, const ShapeOf& shape_of,
                                     std::size_t leaf_limit = max_leaves) {
    leaves_.clear();
    nodes_ = 0;
    leaf_limit_ = leaf_limit;
    if (count <= board_.strings && count <= 8) descend(pitches, count, 0, 0, -1, -1, 0, 0, shape_of);
    return leaves_;
  }

 private:
  // `above` counts fretted notes above the lowest fretted fret so far: the
  // lowest only falls, so they stay above it and each needs a finger of its
  // own besides the one at the lowest fret.
  template <typename ShapeOf>
  void descend(const int* pitches, int count, int index, std::uint32_t used, int low, int high, int fretted,
               int above, const ShapeOf& shape_of) {
    if (leaves_.size() >= leaf_limit_ || ++nodes_ > max_search_nodes) return;
    if (index == count) {
      ChordShape shape = shape_of(current_.strings.data(), current_.frets.data());
      if (!shape.violation) leaves_.push_back({current_.strings, current_.frets, shape});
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
        if (new_high - new_low > span_ || new_above >= fingering::max_fingers) continue;
      }
      current_.strings[static_cast<std::size_t>(index)] = static_cast<std::int8_t>(s);
      current_.frets[static_cast<std::size_t>(index)] = static_cast<std::int8_t>(fret);
      descend(pitches, count, index + 1, used | (1u << s), new_low, new_high, fretted + (fret > 0), new_above,
              shape_of);
    }
  }

  const Fretboard& board_;
  int span_;
  std::vector<Leaf> leaves_;
  Leaf current_{};
  long nodes_ = 0;
  std::size_t leaf_limit_ = max_leaves;
};

// The fingerings kept of a chord's: the cheapest of each hand position
// first, then the cheapest others; few of open strings only, which differ in
// strings alone.
struct Fingering {
  std::array<std::int8_t, 8> strings;
  std::array<std::int8_t, 8> frets;
};

std::vector<Fingering> select(const std::vector<Leaf>& leaves) {
  std::vector<std::size_t> ranked(leaves.size());
  for (std::size_t i = 0; i < leaves.size(); ++i) ranked[i] = i;
  std::stable_sort(ranked.begin(), ranked.end(), [&](std::size_t a, std::size_t b) {
    return leaves[a].shape.static_cost < leaves[b].shape.static_cost;
  });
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
    const std::size_t position = static_cast<std::size_t>(leaves[i].shape.min_fret + 1);
    if (!position_taken[position]) {
      position_taken[position] = true;
      take(i);
    }
  }
  for (std::size_t i : ranked) take(i);
  std::vector<Fingering> out;
  out.reserve(kept);
  for (std::size_t i : ranked)
    if (taken[i]) out.push_back({leaves[i].strings, leaves[i].frets});
  return out;
}

Candidates gather_candidates(const std::vector<FingeredNote>& notes, const ChordLayout& layout,
                             const ChordTiming& timing, const Fretboard& board, int span,
                             const std::vector<const Placement*>& baselines) {
  Candidates out;
  const std::size_t chords = layout.first.size() - 1;
  out.first.reserve(chords + 1);
  out.shapes.reserve(chords * 4);
  ChordSearch search(board, span);
  // Chords recur: what a set of pitches keeps is kept for its next time.
  std::unordered_map<std::uint64_t, std::vector<Fingering>> kept;
  std::array<int, 8> pitches{};
  const auto add = [&](const std::int8_t* strings, const std::int8_t* frets, int count, const ChordShape& shape) {
    out.offset.push_back(static_cast<std::uint32_t>(out.strings.size()));
    out.strings.insert(out.strings.end(), strings, strings + count);
    out.frets.insert(out.frets.end(), frets, frets + count);
    out.shapes.push_back(shape);
  };
  for (std::size_t c = 0; c < chords; ++c) {
    out.first.push_back(static_cast<std::uint32_t>(out.shapes.size()));
    const std::uint32_t first = layout.first[c];
    const int count = static_cast<int>(layout.first[c + 1] - first);
    const auto shape_of = [&](const std::int8_t* strings, const std::int8_t* frets) {
      return chord_shape(notes, layout, timing, c, strings, frets, span);
    };
    if (count == 1) {
      // A single note: one candidate per string that has it, none beyond the limits.
      const FingeredNote& note = notes[layout.order[first]];
      const bool sounds_on = note.onset + note.duration > timing.next_onset[c];
      for (int s = 0; s < board.strings; ++s) {
        const int fret = board.fret_of(note.pitch, s);
        if (fret < 0) continue;
        ChordShape shape;
        shape.used = static_cast<std::uint8_t>(1u << s);
        shape.sustain = sounds_on ? shape.used : std::uint8_t{0};
        shape.min_fret = static_cast<std::int8_t>(fret > 0 ? fret : -1);
        shape.centroid = static_cast<float>(s);
        shape.static_cost = fingering::height_per_fret * fret;
        const std::int8_t string = static_cast<std::int8_t>(s);
        const std::int8_t fret_byte = static_cast<std::int8_t>(fret);
        add(&string, &fret_byte, 1, shape);
      }
      // The baselines chose among these, unless the note is off the instrument.
      if (out.shapes.size() != out.first.back()) continue;
    } else if (count <= 8) {
      std::uint64_t key = static_cast<std::uint64_t>(count);
      for (int i = 0; i < count; ++i) {
        pitches[static_cast<std::size_t>(i)] = notes[layout.order[first + static_cast<std::uint32_t>(i)]].pitch;
        key = key << 7 | static_cast<std::uint64_t>(pitches[static_cast<std::size_t>(i)] & 0x7F);
      }
      auto known = kept.find(key);
      if (known == kept.end()) {
        if (kept.size() >= max_kept_chords) kept.clear();
        known = kept.emplace(key, select(search.enumerate(pitches.data(), count, shape_of))).first;
      }
      // The shapes again: whether notes sound on depends on this chord's time.
      for (const Fingering& fingering : known->second)
        add(fingering.strings.data(), fingering.frets.data(), count,
            shape_of(fingering.strings.data(), fingering.frets.data()));
    }
    // The baselines' own choices, so the optimum is never worse than theirs
    // (and a chord beyond the limits still has a fingering).
    for (const Placement* baseline : baselines) {
      const std::int8_t* strings = baseline->strings.data() + first;
      const std::int8_t* frets = baseline->frets.data() + first;
      bool known = false;
      for (std::uint32_t k = out.first.back(); k < out.shapes.size() && !known; ++k)
        known = std::equal(strings, strings + count, out.strings.data() + out.offset[k]);
      if (!known) add(strings, frets, count, shape_of(strings, frets));
    }
  }
  out.first.push_back(static_cast<std::uint32_t>(out.shapes.size()));
  return out;
}

// Viterbi over (candidate, hand position): a chord of open strings only
// keeps the hand where it was, so it has one state per position reached.
Placement place_optimal(const std::vector<FingeredNote>& notes, const ChordLayout& layout, const ChordTiming& timing,
                        const Fretboard& board, int span, double& total_cost) {
  const Placement nearest = place_greedy(notes, layout, board, true);
  const Placement lowest = place_greedy(notes, layout, board, false);
  const Candidates candidates = gather_candidates(notes, layout, timing, board, span, {&nearest, &lowest});
  const std::size_t chords = layout.first.size() - 1;

  struct State {
    double cost;
    std::int32_t back;  // index into states of the previous chord's state
    std::uint32_t candidate;
    std::int8_t position;
  };
  std::vector<State> states;
  states.reserve(candidates.shapes.size() + chords);
  std::vector<std::uint32_t> layer_first;
  layer_first.reserve(chords + 1);
  // The previous chord's states as the transitions read them, side by side.
  struct Previous {
    double cost;
    double centroid;
    std::uint32_t sustain;
    int position;
  };
  std::vector<Previous> previous;
  constexpr double infinity = std::numeric_limits<double>::infinity();
  std::array<double, 32> best_by_position;
  std::array<std::int32_t, 32> back_by_position;

  for (std::size_t c = 0; c < chords; ++c) {
    const std::uint32_t previous_first = c == 0 ? 0 : layer_first.back();
    const std::uint32_t previous_end = static_cast<std::uint32_t>(states.size());
    layer_first.push_back(previous_end);
    previous.clear();
    for (std::uint32_t s = previous_first; s < previous_end; ++s) {
      const ChordShape& from = candidates.shapes[states[s].candidate];
      previous.push_back({states[s].cost, from.centroid, from.sustain, states[s].position});
    }
    const double factor = timing.factor[c];
    for (std::uint32_t k = candidates.first[c]; k < candidates.first[c + 1]; ++k) {
      const ChordShape& shape = candidates.shapes[k];
      if (c == 0) {
        states.push_back({shape.static_cost, -1, k, static_cast<std::int8_t>(shape.min_fret)});
        continue;
      }
      if (shape.min_fret >= 0) {
        double best = infinity;
        std::size_t back = 0;
        for (std::size_t j = 0; j < previous.size(); ++j) {
          const Previous& from = previous[j];
          const double cost =
              from.cost + fingering::transition_cost(from.centroid, from.sustain, from.position, shape, factor);
          if (cost < best) {
            best = cost;
            back = j;
          }
        }
        states.push_back({best + shape.static_cost, static_cast<std::int32_t>(previous_first + back), k,
                          static_cast<std::int8_t>(shape.min_fret)});
        continue;
      }
      best_by_position.fill(infinity);
      for (std::size_t j = 0; j < previous.size(); ++j) {
        const Previous& from = previous[j];
        const double cost =
            from.cost + fingering::transition_cost(from.centroid, from.sustain, from.position, shape, factor);
        const std::size_t slot = static_cast<std::size_t>(from.position + 1);
        if (cost < best_by_position[slot]) {
          best_by_position[slot] = cost;
          back_by_position[slot] = static_cast<std::int32_t>(previous_first + j);
        }
      }
      for (std::size_t slot = 0; slot < best_by_position.size(); ++slot)
        if (best_by_position[slot] < infinity)
          states.push_back({best_by_position[slot] + shape.static_cost, back_by_position[slot], k,
                            static_cast<std::int8_t>(static_cast<int>(slot) - 1)});
    }
  }

  Placement placement(notes.size());
  total_cost = 0;
  if (chords == 0) return placement;
  std::int32_t state = -1;
  double best = infinity;
  for (std::uint32_t s = layer_first.back(); s < states.size(); ++s) {
    if (states[s].cost < best) {
      best = states[s].cost;
      state = static_cast<std::int32_t>(s);
    }
  }
  total_cost = best;
  for (std::size_t c = chords; c-- > 0 && state >= 0;) {
    const State& chosen = states[static_cast<std::size_t>(state)];
    const std::uint32_t offset = candidates.offset[chosen.candidate];
    for (std::uint32_t p = layout.first[c]; p < layout.first[c + 1]; ++p) {
      placement.strings[p] = candidates.strings[offset + (p - layout.first[c])];
      placement.frets[p] = candidates.frets[offset + (p - layout.first[c])];
    }
    state = chosen.back;
  }
  return placement;
}

}  // namespace

double finger_notes(std::vector<FingeredNote>& notes, const Instrument& instrument, const FingeringOptions& options) {
  const Fretboard board(instrument);
  if (board.strings == 0 || notes.empty()) return 0;
  const ChordLayout layout = layout_chords(notes);
  const int span = std::max(1, options.span);
  Placement placement(0);
  double cost = -1;
  switch (options.strategy) {
    case Strategy::nearest:
      placement = place_greedy(notes, layout, board, true);
      break;
    case Strategy::lowest:
      placement = place_greedy(notes, layout, board, false);
      break;
    case Strategy::optimal:
      // The search's own total is the cost fingering_cost finds for its
      // result: the same terms added in the same order.
      placement = place_optimal(notes, layout, time_chords(notes, layout, options.division), board, span, cost);
      break;
  }
  for (std::size_t p = 0; p < layout.order.size(); ++p) {
    FingeredNote& note = notes[layout.order[p]];
    note.string = placement.strings[p] + 1;
    note.fret = placement.frets[p];
  }
  return cost >= 0 ? cost : fingering_cost(notes, instrument, options);
}

bool chord_fits_limits(const int* pitches, int count, const Instrument& instrument, int span) {
  if (count <= 0 || count > 8) return count == 0;
  const Fretboard board(instrument);
  span = std::max(1, span);
  // In the search's order, so that both find the same within its bounds.
  std::array<int, 8> sorted{};
  std::copy(pitches, pitches + count, sorted.begin());
  std::stable_sort(sorted.begin(), sorted.begin() + count, [](int a, int b) { return a > b; });
  ChordSearch search(board, span);
  const auto shape_of = [&](const std::int8_t* strings, const std::int8_t* frets) {
    return fingering::shape_of(strings, frets, count, span, [](int) { return false; });
  };
  return !search.enumerate(sorted.data(), count, shape_of, 1).empty();
}

double fingering_cost(const std::vector<FingeredNote>& notes, const Instrument& instrument,
                      const FingeringOptions& options) {
  const Fretboard board(instrument);
  if (board.strings == 0 || notes.empty()) return 0;
  const ChordLayout layout = layout_chords(notes);
  const ChordTiming timing = time_chords(notes, layout, options.division);
  const int span = std::max(1, options.span);
  std::vector<std::int8_t> strings;
  std::vector<std::int8_t> frets;
  double total = 0;
  ChordShape previous;
  int position = -1;
  for (std::size_t c = 0; c + 1 < layout.first.size(); ++c) {
    strings.clear();
    frets.clear();
    for (std::uint32_t p = layout.first[c]; p < layout.first[c + 1]; ++p) {
      const FingeredNote& note = notes[layout.order[p]];
      strings.push_back(static_cast<std::int8_t>(std::clamp(note.string - 1, 0, board.strings - 1)));
      frets.push_back(static_cast<std::int8_t>(note.fret));
    }
    const ChordShape shape = chord_shape(notes, layout, timing, c, strings.data(), frets.data(), span);
    if (c != 0) total += fingering::transition_cost(previous, position, shape, timing.factor[c]);
    total += shape.static_cost;
    if (shape.min_fret >= 0) position = shape.min_fret;
    previous = shape;
  }
  return total;
}

}  // namespace fretwright::score
