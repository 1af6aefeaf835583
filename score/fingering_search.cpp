#include "score/fingering_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fretwright::score::fingering {

namespace {

// Hands kept a chord: the cheapest, when more reach it.
constexpr std::size_t max_hands = 12;

// A hand after a chord: where it is, what it still holds, what it cost.
struct Hand {
  double cost = 0;
  std::array<Tick, 8> until{};            // per string: when its note stops sounding
  std::array<std::int8_t, 8> fret{};      // per string: the fret of that note
  std::array<std::uint32_t, 8> struck{};  // per string: the chord of that note
  std::uint8_t melody = 0;                // strings sounding a melody note
  std::int8_t position = 0;               // the index finger's fret; 0 before the first fretted note
  std::int8_t single = -1;                // the string of the chord before when it was one note
  float centroid = -1;                    // mean string of the chord before; -1 before the first
  std::int32_t back = -1;                 // the record of the hand before
  std::uint32_t candidate = 0;
  std::int32_t record = -1;  // this hand's record
};

// What the chord about to be placed sees of a hand, the same for every candidate.
struct HandView {
  std::uint8_t held = 0;                // strings whose note still sounds
  std::array<std::uint8_t, 8> moved{};  // per note of the chord: the strings its pitch last sounded on
  std::array<float, 8> ring{};          // per string: what striking it again at another fret costs
};

struct Record {
  std::int32_t back;
  std::uint32_t candidate;
};

// What a move from a hand to a candidate comes to, before the hand is built.
struct Move {
  double cost;
  int position;
  std::uint8_t released;  // held notes let go
};

class HandSearch {
 public:
  HandSearch(const Fretboard& board, const ChordLayout& layout, const ChordTiming& timing, const Candidates& candidates,
             int span, const FingeringWeights& weights)
      : board_(board), layout_(layout), timing_(timing), candidates_(candidates), span_(span), w_(weights) {}

  SearchResult run() {
    SearchResult result{Placement(layout_.order.size()), 0};
    const std::size_t chords = layout_.chords();
    if (chords == 0) return result;
    records_.reserve(chords * 4);
    previous_.assign(1, Hand{});
    for (std::size_t c = 0; c < chords; ++c) advance(c);
    const auto best = std::min_element(previous_.begin(), previous_.end(),
                                       [](const Hand& a, const Hand& b) { return a.cost < b.cost; });
    result.cost = best->cost;
    trace(best->record, result.placement);
    return result;
  }

 private:
  void advance(std::size_t chord) {
    views_.resize(previous_.size());
    for (std::size_t j = 0; j < previous_.size(); ++j) view(previous_[j], chord, views_[j]);
    current_.clear();
    for (std::uint32_t k = candidates_.first[chord]; k < candidates_.first[chord + 1]; ++k) {
      candidate_start_ = current_.size();
      for (std::size_t j = 0; j < previous_.size(); ++j) extend(previous_[j], views_[j], chord, k);
    }
    keep_layer();
  }

  void view(const Hand& hand, std::size_t chord, HandView& out) const {
    const Tick onset = timing_.onset[chord];
    const Tick held_after = onset + legato_ticks(timing_.division);
    const double window = w_.ring_quarters * timing_.division;
    out.held = 0;
    for (std::size_t s = 0; s < static_cast<std::size_t>(board_.strings); ++s) {
      if (hand.until[s] > held_after) out.held = static_cast<std::uint8_t>(out.held | (1u << s));
      out.ring[s] = 0;
      if (hand.until[s] == 0 || chord == 0 || window <= 0) continue;
      const double elapsed = static_cast<double>(onset - timing_.onset[hand.struck[s]]);
      if (elapsed < window) out.ring[s] = static_cast<float>(w_.ring * (1.0 - elapsed / window));
    }
    // A chord of more notes than strings breaks the limits anyway: its
    // first eight are looked at.
    const std::uint32_t first = layout_.first[chord];
    const std::uint32_t count = std::min<std::uint32_t>(layout_.size_of(chord), std::uint32_t{8});
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint8_t moved = 0;
      for (std::size_t s = 0; s < static_cast<std::size_t>(board_.strings); ++s)
        if (hand.until[s] != 0 && board_.open[s] + hand.fret[s] == timing_.pitch[first + i])
          moved = static_cast<std::uint8_t>(moved | (1u << s));
      out.moved[i] = moved;
    }
  }

  // Every move from `from` to candidate `k`: one, or one per position the
  // hand can take for its first fretted chord.
  void extend(const Hand& from, const HandView& view, std::size_t chord, std::uint32_t k) {
    const ChordShape& shape = candidates_.shapes[k];
    const std::uint8_t held = view.held;
    double cost = from.cost + candidates_.static_costs[k];
    const std::uint32_t cut = restruck_kept(from, held & shape.used, k);
    cost += struck_again_cost(from, view, chord, k);
    if (cut != 0) cost += w_.cut * count_bits(cut) + w_.melody_cut * count_bits(cut & from.melody);
    int low = shape.min_fret;
    int high = shape.max_fret;
    int fingers = shape.fingers;
    std::uint8_t kept_fretted = 0;
    for (std::uint32_t kept = held & ~shape.used & 0xFFu; kept != 0; kept &= kept - 1) {
      const int s = std::countr_zero(kept);
      const int fret = from.fret[static_cast<std::size_t>(s)];
      if (fret <= 0) continue;
      kept_fretted = static_cast<std::uint8_t>(kept_fretted | (1u << s));
      low = low < 0 ? fret : std::min(low, fret);
      high = std::max(high, fret);
      ++fingers;
    }
    std::uint8_t released = 0;
    if (kept_fretted != 0 && high - low <= span_ && fingers > max_fingers)
      fingers = fingers_holding(from, held & ~shape.used, chord, k);
    if (kept_fretted != 0 && (high - low > span_ || fingers > max_fingers)) {
      released = kept_fretted;
      cost += release_cost(from, chord, shape, released);
      low = shape.min_fret;
      high = shape.max_fret;
    }
    if (from.centroid >= 0) cost += w_.crossing * std::fabs(from.centroid - shape.centroid);
    if (layout_.size_of(chord) == 1 && from.single == candidates_.strings[candidates_.offset[k]]) {
      const auto s = static_cast<std::size_t>(from.single);
      const int step = std::abs(timing_.pitch[layout_.first[chord]] - (board_.open[s] + from.fret[s]));
      cost += step <= max_run_step ? w_.string_run : w_.string_leap;
    }
    if (high < 0) {
      offer(from, chord, k,
            {cost + position_cost(from.position, w_) + w_.open_high * shape.opens * from.position, from.position,
             released});
      return;
    }
    if (from.position == 0) {
      // The first fretted chord: any position that reaches it.
      const int reach_low = std::max(1, high - (position_frets - 1));
      for (int q = std::min(reach_low, low); q <= low; ++q)
        offer(from, chord, k,
              {cost + position_cost(q, w_) + w_.stretch * stretch_at(q, low, high) + w_.open_high * shape.opens * q, q,
               released});
      return;
    }
    double move_cost = 0;
    const int q = next_position(from.position, low, high, timing_.factor[chord], w_, move_cost);
    offer(from, chord, k, {cost + move_cost + w_.open_high * shape.opens * q, q, released});
  }

  // Fingers candidate `k` takes with the notes held on the strings `kept`,
  // a barre at the lowest fret serving several (it may not cross a held
  // open string).
  int fingers_holding(const Hand& from, std::uint32_t kept, std::size_t chord, std::uint32_t k) const {
    std::array<std::int8_t, 8> strings{};
    std::array<std::int8_t, 8> frets{};
    const auto count = static_cast<int>(std::min<std::uint32_t>(layout_.size_of(chord), std::uint32_t{8}));
    std::copy_n(candidates_.strings.begin() + candidates_.offset[k], count, strings.begin());
    std::copy_n(candidates_.frets.begin() + candidates_.offset[k], count, frets.begin());
    int n = count;
    for (; kept != 0 && n < 8; kept &= kept - 1, ++n) {
      const int s = std::countr_zero(kept);
      strings[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(s);
      frets[static_cast<std::size_t>(n)] = from.fret[static_cast<std::size_t>(s)];
    }
    return shape_of(strings.data(), frets.data(), n, span_).fingers;
  }

  // Held notes let go: a violation besides when the chord could have been
  // played with them held.
  double release_cost(const Hand& from, std::size_t chord, const ChordShape& shape, std::uint32_t released) {
    const int count = static_cast<int>(layout_.size_of(chord));
    const int let_go = count_bits(released);
    double cost = release_penalty * let_go;
    if (shape.violation || count + let_go > 8) return cost;
    std::array<int, 8> pitches{};
    for (int i = 0; i < count; ++i)
      pitches[static_cast<std::size_t>(i)] = timing_.pitch[layout_.first[chord] + static_cast<std::uint32_t>(i)];
    int n = count;
    for (std::uint32_t gone = released; gone != 0; gone &= gone - 1) {
      const auto s = static_cast<std::size_t>(std::countr_zero(gone));
      pitches[static_cast<std::size_t>(n++)] = board_.open[s] + from.fret[s];
    }
    return limits_.fits(pitches.data(), n) ? cost + violation_penalty : cost;
  }

  // Of the held notes on the strings of candidate `k`, those it stops: a
  // note struck again at its own fret is played as written.
  std::uint32_t restruck_kept(const Hand& from, std::uint32_t on_used, std::uint32_t k) const {
    if (on_used == 0) return 0;
    const std::uint32_t offset = candidates_.offset[k];
    const std::uint32_t count = k + 1 < candidates_.offset.size()
                                    ? candidates_.offset[k + 1] - offset
                                    : static_cast<std::uint32_t>(candidates_.strings.size()) - offset;
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto s = static_cast<std::size_t>(candidates_.strings[offset + i]);
      if ((on_used >> s & 1u) != 0 && from.fret[s] == candidates_.frets[offset + i]) on_used &= ~(1u << s);
    }
    return on_used;
  }

  // Of the notes of candidate `k`: those on a string struck at another fret
  // soon before (the ring term) and those whose pitch last sounded on
  // another string (the moved_pitch term).
  double struck_again_cost(const Hand& from, const HandView& view, std::size_t chord, std::uint32_t k) const {
    const std::uint32_t offset = candidates_.offset[k];
    double cost = 0;
    int moved = 0;
    for (std::uint32_t i = 0; i < layout_.size_of(chord); ++i) {
      const auto s = static_cast<std::size_t>(candidates_.strings[offset + i]);
      if (from.fret[s] != candidates_.frets[offset + i]) cost += view.ring[s];
      if (i < view.moved.size()) moved += count_bits(view.moved[i] & ~(1u << s));
    }
    return cost + w_.moved_pitch * moved;
  }

  // The hand after the move, unless a cheaper one of the same candidate and
  // position is there already.
  void offer(const Hand& from, std::size_t chord, std::uint32_t k, const Move& move) {
    Hand* same = nullptr;
    for (std::size_t i = candidate_start_; i < current_.size() && same == nullptr; ++i)
      if (current_[i].position == move.position) same = &current_[i];
    if (same != nullptr && same->cost <= move.cost) return;
    Hand& next = same != nullptr ? *same : current_.emplace_back();
    next = from;
    next.cost = move.cost;
    next.position = static_cast<std::int8_t>(move.position);
    next.back = from.record;
    next.candidate = k;
    const ChordShape& shape = candidates_.shapes[k];
    next.centroid = shape.centroid;
    const std::uint32_t count = layout_.size_of(chord);
    const std::uint32_t offset = candidates_.offset[k];
    next.single = count == 1 ? candidates_.strings[offset] : std::int8_t{-1};
    next.melody = static_cast<std::uint8_t>(from.melody & ~shape.used & ~move.released);
    for (std::uint32_t gone = move.released; gone != 0; gone &= gone - 1)
      next.until[static_cast<std::size_t>(std::countr_zero(gone))] = 0;
    const std::uint32_t first = layout_.first[chord];
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto s = static_cast<std::size_t>(candidates_.strings[offset + i]);
      next.until[s] = timing_.end[first + i];
      next.fret[s] = candidates_.frets[offset + i];
      next.struck[s] = static_cast<std::uint32_t>(chord);
      if (timing_.melody[first + i]) next.melody = static_cast<std::uint8_t>(next.melody | (1u << s));
    }
  }

  // The cheapest hand of every candidate (a fingering dearer now may be
  // the one that holds what a later chord needs), then the cheapest others.
  void keep_layer() {
    if (current_.size() > max_hands) {
      std::size_t kept = 0;
      for (std::size_t begin = 0; begin < current_.size();) {
        std::size_t end = begin + 1;
        std::size_t best = begin;
        for (; end < current_.size() && current_[end].candidate == current_[begin].candidate; ++end)
          if (current_[end].cost < current_[best].cost) best = end;
        std::swap(current_[kept++], current_[best]);
        begin = end;
      }
      const std::size_t keep = std::max(kept, max_hands);
      if (current_.size() > keep)
        std::nth_element(current_.begin() + static_cast<std::ptrdiff_t>(kept),
                         current_.begin() + static_cast<std::ptrdiff_t>(keep), current_.end(),
                         [](const Hand& a, const Hand& b) {
                           return a.cost != b.cost ? a.cost < b.cost : a.candidate < b.candidate;
                         });
      current_.resize(std::min(keep, current_.size()));
    }
    for (Hand& hand : current_) {
      hand.record = static_cast<std::int32_t>(records_.size());
      records_.push_back({hand.back, hand.candidate});
    }
    previous_.swap(current_);
  }

  void trace(std::int32_t record, Placement& placement) const {
    for (std::size_t c = layout_.chords(); c-- > 0 && record >= 0;) {
      const Record& chosen = records_[static_cast<std::size_t>(record)];
      const std::uint32_t offset = candidates_.offset[chosen.candidate];
      for (std::uint32_t p = layout_.first[c]; p < layout_.first[c + 1]; ++p) {
        placement.strings[p] = candidates_.strings[offset + (p - layout_.first[c])];
        placement.frets[p] = candidates_.frets[offset + (p - layout_.first[c])];
      }
      record = chosen.back;
    }
  }

  const Fretboard& board_;
  const ChordLayout& layout_;
  const ChordTiming& timing_;
  const Candidates& candidates_;
  int span_;
  const FingeringWeights& w_;
  std::vector<Hand> previous_;
  std::vector<Hand> current_;
  std::vector<HandView> views_;
  std::vector<Record> records_;
  std::size_t candidate_start_ = 0;
  LimitCheck limits_{board_, span_};
};

}  // namespace

SearchResult search_hands(const Fretboard& board, const ChordLayout& layout, const ChordTiming& timing,
                          const Candidates& candidates, int span, const FingeringWeights& weights) {
  return HandSearch(board, layout, timing, candidates, span, weights).run();
}

}  // namespace fretwright::score::fingering
