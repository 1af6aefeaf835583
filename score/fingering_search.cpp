#include "score/fingering_search.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace fretwright::score::fingering {

namespace {

// Hands kept a chord: the cheapest, when more reach it.
constexpr std::size_t max_hands = 12;

// What a hand holds after a chord, whatever its position.
struct Held {
  std::array<Tick, 8> until{};            // per string: when its note stops sounding
  std::array<std::uint32_t, 8> struck{};  // per string: the chord of that note
  std::array<std::int8_t, 8> fret{};      // per string: the fret of that note
  std::uint8_t melody = 0;                // strings sounding a melody note
  std::int8_t single = -1;                // the string of the chord before when it was one note
  float centroid = -1;                    // mean string of the chord before; -1 before the first
};

// What the chord about to be placed sees of a hand, the same for every candidate.
struct HandView {
  std::uint8_t held = 0;                // strings whose note still sounds
  std::array<std::uint8_t, 8> moved{};  // per note of the chord: the strings its pitch last sounded on
  std::array<float, 8> ring{};          // per string: what striking it again at another fret costs
};

// One fingering of a chord.
struct Pick {
  const std::int8_t* strings;
  const std::int8_t* frets;
  const ChordShape* shape;
  double static_cost;
};

// What a move from a hand to a fingering adds whatever position it takes,
// and the fretted range that position has to reach.
struct Step {
  double struck_again = 0;
  double cut = 0;
  double release = 0;
  double crossing = 0;
  int low = -1;
  int high = -1;
  std::uint8_t released = 0;  // held notes let go
  bool cuts = false;
  bool releases = false;
  bool crosses = false;
  bool runs = false;
};

// The cost terms of fingering_cost.h for a hand moving from chord to chord.
class HandModel {
 public:
  HandModel(const Fretboard& board, const ChordLayout& layout, const ChordTiming& timing, int span,
            const FingeringWeights& weights)
      : board_(board), layout_(layout), timing_(timing), span_(span), w_(weights) {}

  void view(const Held& hand, std::size_t chord, HandView& out) const {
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

  Step step(const Held& from, const HandView& view, std::size_t chord, const Pick& pick) const {
    Step step;
    const ChordShape& shape = *pick.shape;
    const std::uint32_t count = layout_.size_of(chord);
    const std::uint8_t held = view.held;
    const std::uint32_t cut = restruck_kept(from, held & shape.used, pick, count);
    step.struck_again = struck_again_cost(from, view, pick, count);
    step.cuts = cut != 0;
    if (step.cuts) step.cut = w_.cut * count_bits(cut) + w_.melody_cut * count_bits(cut & from.melody);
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
    if (kept_fretted != 0 && (high - low > span_ || fingers > max_fingers)) {
      step.released = kept_fretted;
      step.releases = true;
      step.release = release_penalty * count_bits(kept_fretted);
      low = shape.min_fret;
      high = shape.max_fret;
    }
    step.low = low;
    step.high = high;
    step.crosses = from.centroid >= 0;
    if (step.crosses) step.crossing = w_.crossing * std::fabs(from.centroid - shape.centroid);
    step.runs = count == 1 && from.single == pick.strings[0];
    return step;
  }

  // A hand's cost after the step, before its position.
  double stepped(double from_cost, const Pick& pick, const Step& step) const {
    double cost = from_cost + pick.static_cost;
    cost += step.struck_again;
    if (step.cuts) cost += step.cut;
    if (step.releases) cost += step.release;
    if (step.crosses) cost += step.crossing;
    if (step.runs) cost += w_.string_run;
    return cost;
  }

  // Every position a hand at `from` takes for the step: one, or one per
  // position that reaches the first fretted chord; offer(cost, position).
  template <class Offer>
  void place(int from, double cost, const Step& step, const ChordShape& shape, std::size_t chord,
             Offer&& offer) const {
    const double open_cost = w_.open_high * shape.opens;
    if (step.high < 0) {
      offer(cost + position_cost(from, w_) + open_cost * from, from);
      return;
    }
    if (from == 0) {
      const int reach_low = std::max(1, step.high - (position_frets - 1));
      for (int q = std::min(reach_low, step.low); q <= step.low; ++q)
        offer(cost + position_cost(q, w_) + w_.stretch * stretch_at(q, step.low, step.high) + open_cost * q, q);
      return;
    }
    double move_cost = 0;
    const int q = next_position(from, step.low, step.high, timing_.factor[chord], w_, move_cost);
    offer(cost + move_cost + open_cost * q, q);
  }

  // `hand` after it plays the chord.
  void land(Held& hand, std::size_t chord, const Pick& pick, std::uint8_t released) const {
    const ChordShape& shape = *pick.shape;
    const std::uint32_t count = layout_.size_of(chord);
    hand.centroid = shape.centroid;
    hand.single = count == 1 ? pick.strings[0] : std::int8_t{-1};
    hand.melody = static_cast<std::uint8_t>(hand.melody & ~shape.used & ~released);
    for (std::uint32_t gone = released; gone != 0; gone &= gone - 1)
      hand.until[static_cast<std::size_t>(std::countr_zero(gone))] = 0;
    const std::uint32_t first = layout_.first[chord];
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto s = static_cast<std::size_t>(pick.strings[i]);
      hand.until[s] = timing_.end[first + i];
      hand.fret[s] = pick.frets[i];
      hand.struck[s] = static_cast<std::uint32_t>(chord);
      if (timing_.melody[first + i]) hand.melody = static_cast<std::uint8_t>(hand.melody | (1u << s));
    }
  }

  const ChordLayout& layout() const { return layout_; }

 private:
  // Of the held notes on the strings of the fingering, those it stops: a
  // note struck again at its own fret is played as written.
  static std::uint32_t restruck_kept(const Held& from, std::uint32_t on_used, const Pick& pick, std::uint32_t count) {
    if (on_used == 0) return 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto s = static_cast<std::size_t>(pick.strings[i]);
      if ((on_used >> s & 1u) != 0 && from.fret[s] == pick.frets[i]) on_used &= ~(1u << s);
    }
    return on_used;
  }

  // Of the notes of the fingering: those on a string struck at another fret
  // soon before (the ring term) and those whose pitch last sounded on
  // another string (the moved_pitch term).
  double struck_again_cost(const Held& from, const HandView& view, const Pick& pick, std::uint32_t count) const {
    double cost = 0;
    int moved = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto s = static_cast<std::size_t>(pick.strings[i]);
      if (from.fret[s] != pick.frets[i]) cost += view.ring[s];
      if (i < view.moved.size()) moved += count_bits(view.moved[i] & ~(1u << s));
    }
    return cost + w_.moved_pitch * moved;
  }

  const Fretboard& board_;
  const ChordLayout& layout_;
  const ChordTiming& timing_;
  int span_;
  const FingeringWeights& w_;
};

Pick pick_of(const Candidates& candidates, std::uint32_t k) {
  const std::uint32_t offset = candidates.offset[k];
  return {candidates.strings.data() + offset, candidates.frets.data() + offset, &candidates.shapes[k],
          candidates.static_costs[k]};
}

// A hand of the search.
struct Hand {
  Held held;
  double cost = 0;
  std::int8_t position = 0;  // the index finger's fret; 0 before the first fretted note
  std::int32_t record = -1;  // this hand's record
};

// A move offered to the next chord's hands; its hand is made only when it
// is among the cheapest kept.
struct Move {
  double cost;
  std::uint32_t candidate;
  std::uint8_t from;  // the hand it starts from
  std::int8_t position;
  std::uint8_t released;
};

struct Record {
  std::int32_t back;
  std::uint32_t candidate;
};

class HandSearch {
 public:
  HandSearch(const HandModel& model, const Candidates& candidates) : model_(model), candidates_(candidates) {}

  SearchResult run() {
    const ChordLayout& layout = model_.layout();
    SearchResult result{Placement(layout.order.size()), {}, 0};
    const std::size_t chords = layout.chords();
    if (chords == 0) return result;
    records_.reserve(chords * 4);
    previous_.assign(1, Hand{});
    for (std::size_t c = 0; c < chords; ++c) advance(c);
    const auto best = std::min_element(previous_.begin(), previous_.end(),
                                       [](const Hand& a, const Hand& b) { return a.cost < b.cost; });
    result.cost = best->cost;
    trace(best->record, result);
    return result;
  }

 private:
  void advance(std::size_t chord) {
    views_.resize(previous_.size());
    for (std::size_t j = 0; j < previous_.size(); ++j) model_.view(previous_[j].held, chord, views_[j]);
    moves_.clear();
    for (std::uint32_t k = candidates_.first[chord]; k < candidates_.first[chord + 1]; ++k) {
      const Pick pick = pick_of(candidates_, k);
      const std::size_t candidate_start = moves_.size();
      for (std::size_t j = 0; j < previous_.size(); ++j) {
        const Hand& from = previous_[j];
        const Step step = model_.step(from.held, views_[j], chord, pick);
        model_.place(from.position, model_.stepped(from.cost, pick, step), step, *pick.shape, chord,
                     [&](double cost, int position) {
                       offer(candidate_start, {cost, k, static_cast<std::uint8_t>(j),
                                               static_cast<std::int8_t>(position), step.released});
                     });
      }
    }
    keep_layer(chord);
  }

  // The move, unless a cheaper one of the same candidate and position is
  // there already; it takes the place of a dearer one.
  void offer(std::size_t candidate_start, const Move& move) {
    for (std::size_t i = candidate_start; i < moves_.size(); ++i) {
      if (moves_[i].position != move.position) continue;
      if (moves_[i].cost <= move.cost) return;
      moves_[i] = move;
      return;
    }
    moves_.push_back(move);
  }

  void keep_layer(std::size_t chord) {
    if (moves_.size() > max_hands) {
      std::nth_element(
          moves_.begin(), moves_.begin() + max_hands, moves_.end(),
          [](const Move& a, const Move& b) { return a.cost != b.cost ? a.cost < b.cost : a.candidate < b.candidate; });
      moves_.resize(max_hands);
    }
    current_.resize(moves_.size());
    for (std::size_t i = 0; i < moves_.size(); ++i) {
      const Move& move = moves_[i];
      const Hand& from = previous_[move.from];
      Hand& next = current_[i];
      next.held = from.held;
      model_.land(next.held, chord, pick_of(candidates_, move.candidate), move.released);
      next.cost = move.cost;
      next.position = move.position;
      next.record = static_cast<std::int32_t>(records_.size());
      records_.push_back({from.record, move.candidate});
    }
    previous_.swap(current_);
  }

  void trace(std::int32_t record, SearchResult& result) const {
    const ChordLayout& layout = model_.layout();
    result.chosen.assign(layout.chords(), 0);
    for (std::size_t c = layout.chords(); c-- > 0 && record >= 0;) {
      const Record& chosen = records_[static_cast<std::size_t>(record)];
      result.chosen[c] = chosen.candidate;
      const std::uint32_t offset = candidates_.offset[chosen.candidate];
      for (std::uint32_t p = layout.first[c]; p < layout.first[c + 1]; ++p) {
        result.placement.strings[p] = candidates_.strings[offset + (p - layout.first[c])];
        result.placement.frets[p] = candidates_.frets[offset + (p - layout.first[c])];
      }
      record = chosen.back;
    }
  }

  const HandModel& model_;
  const Candidates& candidates_;
  std::vector<Hand> previous_;
  std::vector<Hand> current_;
  std::vector<HandView> views_;
  std::vector<Move> moves_;
  std::vector<Record> records_;
};

// The search over one fingering a chord: every hand holds the same notes,
// so one Held serves them all, and they differ in position and cost alone.
// At most one hand is unplaced (position 0), and only it branches, into at
// most position_frets positions; the others move to one position each, so
// there are never more hands than that.
template <class PickOf>
double cheapest_positions(const HandModel& model, PickOf&& pick_of_chord) {
  struct At {
    double cost;
    int position;
  };
  const std::size_t chords = model.layout().chords();
  if (chords == 0) return 0;
  std::array<At, position_frets> hands{};
  std::array<At, position_frets> next{};
  hands[0] = {0, 0};
  std::size_t count = 1;
  Held held;
  HandView view;
  for (std::size_t c = 0; c < chords; ++c) {
    const Pick pick = pick_of_chord(c);
    model.view(held, c, view);
    const Step step = model.step(held, view, c, pick);
    std::size_t next_count = 0;
    for (std::size_t i = 0; i < count; ++i) {
      model.place(hands[i].position, model.stepped(hands[i].cost, pick, step), step, *pick.shape, c,
                  [&](double cost, int position) {
                    for (std::size_t j = 0; j < next_count; ++j) {
                      if (next[j].position != position) continue;
                      if (next[j].cost <= cost) return;
                      next[j].cost = cost;
                      return;
                    }
                    if (next_count < next.size()) next[next_count++] = {cost, position};
                  });
    }
    model.land(held, c, pick, step.released);
    hands.swap(next);
    count = next_count;
  }
  double best = hands[0].cost;
  for (std::size_t i = 1; i < count; ++i) best = std::min(best, hands[i].cost);
  return best;
}

}  // namespace

SearchResult search_hands(const Fretboard& board, const ChordLayout& layout, const ChordTiming& timing,
                          const Candidates& candidates, int span, const FingeringWeights& weights) {
  const HandModel model(board, layout, timing, span, weights);
  return HandSearch(model, candidates).run();
}

double chosen_cost(const Fretboard& board, const ChordLayout& layout, const ChordTiming& timing,
                   const Candidates& candidates, const std::vector<std::uint32_t>& chosen, int span,
                   const FingeringWeights& weights) {
  const HandModel model(board, layout, timing, span, weights);
  return cheapest_positions(model, [&](std::size_t c) { return pick_of(candidates, chosen[c]); });
}

double placement_cost(const Fretboard& board, const ChordLayout& layout, const ChordTiming& timing,
                      const Placement& placement, int span, const FingeringWeights& weights) {
  const HandModel model(board, layout, timing, span, weights);
  ChordShape shape;
  return cheapest_positions(model, [&](std::size_t c) {
    const std::uint32_t first = layout.first[c];
    const std::int8_t* strings = placement.strings.data() + first;
    const std::int8_t* frets = placement.frets.data() + first;
    shape = shape_of(strings, frets, static_cast<int>(layout.size_of(c)), span);
    return Pick{strings, frets, &shape, static_cost(shape, weights)};
  });
}

}  // namespace fretwright::score::fingering
