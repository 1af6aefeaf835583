#include "score/fingering_search.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace fretwright::score::fingering {

namespace {

// Hands kept a chord: the cheapest, when more reach it.
constexpr std::size_t max_hands = 12;

// The hand remembers the strings of as many chords back as a figure is long
// (max_period), and more.
constexpr std::size_t path_length = 32;
static_assert(path_length > max_period + 1);

// What a hand holds after a chord, whatever its position.
struct Held {
  std::array<Tick, 8> until{};            // per string: when its note stops sounding; 0: none yet
  std::array<std::uint32_t, 8> struck{};  // per string: the chord of that note
  std::array<int, 8> sounding{};          // per string: the pitch of that note (open string and fret)
  std::array<std::int8_t, 8> fret{};      // per string: the fret of that note
  std::uint8_t fretted = 0;               // strings whose fret is above 0
  std::uint8_t melody = 0;                // strings sounding a melody note
  std::int8_t single = -1;                // the string of the chord before when it was one note
  float centroid = -1;                    // mean string of the chord before; -1 before the first
  // By chord modulo path_length: the string of its highest note.
  std::array<std::int8_t, path_length> path{};
};

class Rings;

// The chord about to be placed, as every hand's view of it needs it.
struct ChordAt {
  std::size_t chord = 0;
  std::uint32_t first = 0;  // its first position in the chord order
  std::uint32_t count = 0;
  std::uint32_t recent_from = 0;           // the first chord whose pitches still count for moved_pitch
  std::uint8_t period = 0;                 // of the figure it repeats (pattern), 0: none
  Tick held_after = 0;                     // notes sounding past this are held
  const Rings* rings = nullptr;            // when a string struck again may still ring
  std::array<int, 8> pitch{};              // of its first eight notes, distinct
  std::array<std::uint64_t, 4> pitches{};  // the same as a set
};

// What the chord about to be placed sees of a hand, the same for every candidate.
struct HandView {
  std::uint8_t held = 0;    // strings whose note still sounds
  std::uint8_t sounds = 0;  // strings that have sounded
  std::uint8_t kept = 0;    // held strings that are fretted
  int repeats = 0;          // of the chord's first eight pitches, the strings each last sounded on
};

// What striking a string again costs, by how many chords ago its note was
// struck: the same for every hand, so the last few are worked out once a
// chord.
class Rings {
 public:
  Rings(const ChordTiming& timing, const FingeringWeights& weights)
      : timing_(timing), ring_(weights.ring), window_(weights.ring_quarters * timing.division) {}

  bool any() const { return window_ > 0; }

  void begin(std::size_t chord) {
    chord_ = chord;
    // The time since a chord only grows with the distance to it.
    std::size_t distance = 1;
    for (; distance < values_.size() && distance <= chord; ++distance) {
      const double elapsed = elapsed_since(static_cast<std::uint32_t>(chord - distance));
      if (!(elapsed < window_)) break;
      values_[distance] = static_cast<float>(ring_ * (1.0 - elapsed / window_));
    }
    far_ = distance == values_.size();
    for (; distance < values_.size(); ++distance) values_[distance] = 0.0f;
  }

  // For a string whose note sounded in chord `struck`, before this one.
  float at(std::uint32_t struck) const {
    const std::size_t distance = chord_ - struck;
    if (distance < values_.size()) return values_[distance];
    if (!far_) return 0.0f;
    const double elapsed = elapsed_since(struck);
    return elapsed < window_ ? static_cast<float>(ring_ * (1.0 - elapsed / window_)) : 0.0f;
  }

 private:
  double elapsed_since(std::uint32_t struck) const {
    return static_cast<double>(timing_.onset[chord_] - timing_.onset[struck]);
  }

  const ChordTiming& timing_;
  double ring_;
  double window_;
  std::size_t chord_ = 0;
  bool far_ = false;               // chords further than values_ holds may still ring
  std::array<float, 8> values_{};  // by distance in chords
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
  bool runs = false;         // a single note on the string of the single note before, a step from it
  bool leaps = false;        // the same, a leap from it
  bool breaks = false;       // a single note of a figure off the string it had one figure earlier
  bool breaks_step = false;  // the same, its step across the strings unlike one figure earlier
};

// The cost terms of fingering_cost.h for a hand moving from chord to chord.
class HandModel {
 public:
  HandModel(const Fretboard& board, const ChordLayout& layout, const ChordTiming& timing, int span,
            const FingeringWeights& weights)
      : board_(board),
        layout_(layout),
        timing_(timing),
        span_(span),
        w_(weights),
        neck_(weights),
        moved_window_(static_cast<Tick>(weights.moved_quarters * timing.division)) {}

  ChordAt chord_at(std::size_t chord, const Rings& rings) const {
    ChordAt at;
    at.chord = chord;
    at.first = layout_.first[chord];
    at.count = layout_.size_of(chord);
    const Tick onset = timing_.onset[chord];
    at.held_after = onset + legato_ticks(timing_.division);
    if (moved_window_ > 0) {
      // The chords come in order: the first recent one only moves on.
      if (recent_from_ > chord) recent_from_ = 0;
      while (onset - timing_.onset[recent_from_] > moved_window_) ++recent_from_;
      at.recent_from = static_cast<std::uint32_t>(recent_from_);
    }
    if (chord != 0 && rings.any()) at.rings = &rings;
    if (!timing_.period.empty()) at.period = timing_.period[chord];
    // A chord of more notes than strings breaks the limits anyway: its
    // first eight are looked at.
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(at.count, 8); ++i) {
      const int pitch = timing_.pitch[at.first + i];
      at.pitch[i] = pitch;
      at.pitches[static_cast<std::size_t>(pitch) >> 6] |= std::uint64_t{1} << (pitch & 63);
    }
    return at;
  }

  void view(const Held& hand, const ChordAt& at, HandView& out) const {
    unsigned held = 0;
    unsigned sounds = 0;
    int repeats = 0;
    for (std::size_t s = 0; s < static_cast<std::size_t>(board_.strings); ++s) {
      const bool sounded = hand.until[s] != 0;
      // A pitch struck long ago may come back on another string.
      const bool recent = sounded && hand.struck[s] >= at.recent_from;
      sounds |= static_cast<unsigned>(recent) << s;
      held |= static_cast<unsigned>(hand.until[s] > at.held_after) << s;
      const auto pitch = static_cast<unsigned>(hand.sounding[s]) & 0xFFu;
      repeats += static_cast<int>(recent && static_cast<unsigned>(hand.sounding[s]) < 256 &&
                                  (at.pitches[pitch >> 6] >> (pitch & 63) & 1u) != 0);
    }
    out.held = static_cast<std::uint8_t>(held);
    out.sounds = static_cast<std::uint8_t>(sounds);
    out.repeats = repeats;
    out.kept = out.held & hand.fretted;
  }

  [[gnu::always_inline]] Step step(const Held& from, const HandView& view, const ChordAt& at, const Pick& pick) const {
    Step step;
    const ChordShape& shape = *pick.shape;
    const std::uint32_t count = at.count;
    const std::uint32_t cut = restruck_kept(from, view.held & shape.used, pick, count);
    step.struck_again = struck_again_cost(from, view, at, pick);
    step.cuts = cut != 0;
    if (step.cuts) step.cut = w_.cut * count_bits(cut) + w_.melody_cut * count_bits(cut & from.melody);
    int low = shape.min_fret;
    int high = shape.max_fret;
    int fingers = shape.fingers;
    const auto kept_fretted = static_cast<std::uint8_t>(view.kept & ~shape.used);
    for (std::uint32_t kept = kept_fretted; kept != 0; kept &= kept - 1) {
      const int fret = from.fret[static_cast<std::size_t>(std::countr_zero(kept))];
      low = low < 0 ? fret : std::min(low, fret);
      high = std::max(high, fret);
      ++fingers;
    }
    if (kept_fretted != 0 && high - low <= span_ && fingers > max_fingers)
      fingers = fingers_with_held(
          pick.strings, pick.frets, static_cast<int>(at.count), view.held & ~shape.used,
          [&](int s) { return from.fret[static_cast<std::size_t>(s)]; }, span_);
    if (kept_fretted != 0 && (high - low > span_ || fingers > max_fingers)) {
      step.released = kept_fretted;
      step.releases = true;
      step.release = release_cost(from, at, shape, kept_fretted);
      low = shape.min_fret;
      high = shape.max_fret;
    }
    step.low = low;
    step.high = high;
    step.crosses = from.centroid >= 0;
    if (step.crosses) step.crossing = w_.crossing * std::fabs(from.centroid - shape.centroid);
    if (count == 1 && from.single == pick.strings[0]) {
      const int interval = std::abs(at.pitch[0] - from.sounding[static_cast<std::size_t>(from.single)]);
      step.runs = interval <= max_run_step;
      step.leaps = !step.runs;
    }
    if (at.period != 0 && count == 1) {
      const auto back = [&](std::size_t d) { return from.path[(at.chord - d) % path_length]; };
      step.breaks = pick.strings[0] != back(at.period);
      step.breaks_step = pick.strings[0] - back(1) != back(at.period) - back(at.period + 1u);
    }
    return step;
  }

  // A hand's cost after the step, before its position.
  double stepped(double from_cost, const Pick& pick, const Step& step) const {
    double cost = from_cost + pick.static_cost;
    cost += step.struck_again;
    if (step.cuts) cost += step.cut;
    if (step.releases) cost += step.release;
    if (step.crosses) cost += step.crossing;
    // Without a branch: adding 0 is adding nothing, as a cost is never -0.
    cost += w_.string_run * static_cast<double>(step.runs) + w_.string_leap * static_cast<double>(step.leaps);
    cost += w_.pattern * static_cast<double>(step.breaks) + w_.pattern_step * static_cast<double>(step.breaks_step);
    return cost;
  }

  // Every position a hand at `from` takes for the step: one, or one per
  // position that reaches the first fretted chord; offer(cost, position).
  template <class Offer>
  void place(int from, double cost, const Step& step, const ChordShape& shape, const ChordAt& at, Offer&& offer) const {
    const double open_cost = w_.open_high * shape.opens;
    if (from == 0 && step.high >= 0) {
      const int reach_low = std::max(1, step.high - (position_frets - 1));
      for (int q = std::min(reach_low, step.low); q <= step.low; ++q)
        offer(
            cost + neck_.cost_at(q) + w_.stretch * neck_.width(q) * stretch_at(q, step.low, step.high) + open_cost * q,
            q);
      return;
    }
    const Landing landed = landing(from, step.low, step.high, open_cost, at);
    offer(cost + landed.move + landed.open, landed.position);
  }

  // Where a placed hand at `from` goes for fretted notes low..high (none:
  // high < 0), and what that adds: cost + move + open.
  struct Landing {
    int position;
    double move;
    double open;
  };
  Landing landing(int from, int low, int high, double open_cost, const ChordAt& at) const {
    if (high < 0) return {from, neck_.cost_at(from), open_cost * from};
    double move_cost = 0;
    const int q = next_position(from, low, high, timing_.factor[at.chord], w_, neck_, move_cost);
    return {q, move_cost, open_cost * q};
  }

  // True when no term of a step adds less than zero but the run of a
  // string, so that bound() holds.
  bool bounds() const { return bounds_; }

  // Where a placed hand at `from` lands for the fingering alone (its held
  // fretted notes all on strings of the fingering, or none).
  Landing landing_for(int from, const Pick& pick, const ChordAt& at) const {
    const ChordShape& shape = *pick.shape;
    return landing(from, shape.min_fret, shape.max_fret, w_.open_high * shape.opens, at);
  }

  // True when, besides bounds(), no position, stretch, move or open string
  // costs less than zero, so that floor() holds.
  bool floors() const { return floors_; }

  // A cost that a fingering, candidate `choice[c]` for every chord c, never
  // costs less than: its static costs and the cheapest run of a string, added
  // in the order the search adds them (each addition is monotone).
  double floor(const Candidates& candidates, const std::vector<std::uint32_t>& choice) const {
    double cost = 0;
    for (const std::uint32_t k : choice) {
      cost += candidates.static_costs[k];
      cost += least_run_;
    }
    return cost;
  }

  // A cost that such a hand's move, landing at `landed`, is never cheaper than.
  double bound(double from_cost, const Pick& pick, const Landing& landed) const {
    const double stepped = from_cost + pick.static_cost + least_run_;
    return stepped + landed.move + landed.open;
  }

  // `hand` after it plays the chord.
  void land(Held& hand, const ChordAt& at, const Pick& pick, std::uint8_t released) const {
    const ChordShape& shape = *pick.shape;
    const std::uint32_t count = at.count;
    hand.centroid = shape.centroid;
    hand.single = count == 1 ? pick.strings[0] : std::int8_t{-1};
    hand.path[at.chord % path_length] = pick.strings[0];
    hand.melody = static_cast<std::uint8_t>(hand.melody & ~shape.used & ~released);
    for (std::uint32_t gone = released; gone != 0; gone &= gone - 1)
      hand.until[static_cast<std::size_t>(std::countr_zero(gone))] = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto s = static_cast<std::size_t>(pick.strings[i]);
      const auto bit = static_cast<std::uint8_t>(1u << s);
      hand.until[s] = timing_.end[at.first + i];
      hand.fret[s] = pick.frets[i];
      hand.sounding[s] = board_.open[s] + pick.frets[i];
      hand.fretted = static_cast<std::uint8_t>(pick.frets[i] > 0 ? hand.fretted | bit : hand.fretted & ~bit);
      hand.struck[s] = static_cast<std::uint32_t>(at.chord);
      if (timing_.melody[at.first + i]) hand.melody |= bit;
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

  // Held notes let go: a violation besides when the chord could have been
  // played with them held.
  double release_cost(const Held& from, const ChordAt& at, const ChordShape& shape, std::uint32_t released) const {
    const int count = static_cast<int>(at.count);
    const int let_go = count_bits(released);
    const double cost = release_penalty * let_go;
    if (shape.violation || count + let_go > 8) return cost;
    std::array<int, 8> pitches{};
    std::copy_n(at.pitch.begin(), count, pitches.begin());
    int n = count;
    for (std::uint32_t gone = released; gone != 0; gone &= gone - 1)
      pitches[static_cast<std::size_t>(n++)] = from.sounding[static_cast<std::size_t>(std::countr_zero(gone))];
    return limits_.fits(pitches.data(), n) ? cost + violation_penalty : cost;
  }

  // Of the notes of the fingering: those on a string struck at another fret
  // soon before (the ring term) and those whose pitch last sounded on
  // another string (the moved_pitch term).
  double struck_again_cost(const Held& from, const HandView& view, const ChordAt& at, const Pick& pick) const {
    double cost = 0;
    int in_place = 0;  // of view.repeats, those on the string the fingering gives the pitch
    for (std::uint32_t i = 0; i < at.count; ++i) {
      const auto s = static_cast<std::size_t>(pick.strings[i]);
      if (at.rings != nullptr && from.fret[s] != pick.frets[i] && from.until[s] != 0)
        cost += at.rings->at(from.struck[s]);
      if (i < at.pitch.size() && (view.sounds >> s & 1u) != 0 && from.sounding[s] == at.pitch[i]) ++in_place;
    }
    return cost + w_.moved_pitch * (view.repeats - in_place);
  }

  const Fretboard& board_;
  const ChordLayout& layout_;
  const ChordTiming& timing_;
  int span_;
  const FingeringWeights& w_;
  bool bounds_ = keeps_bounds(w_);
  bool floors_ = keeps_floors(w_);
  double least_run_ = std::min({0.0, w_.string_run, w_.string_leap});
  Neck neck_;
  Tick moved_window_;                         // 0: no bound
  mutable LimitCheck limits_{board_, span_};  // remembers what it has worked out
  mutable std::size_t recent_from_ = 0;       // of the chord last asked for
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
  int position;
  std::uint8_t from;  // the hand it starts from
  std::uint8_t released;
};

struct Record {
  std::int32_t back;
  std::uint32_t candidate;
};

class HandSearch {
 public:
  HandSearch(const HandModel& model, const Candidates& candidates, Rings& rings)
      : model_(model), candidates_(candidates), rings_(rings) {}

  SearchResult run() {
    const ChordLayout& layout = model_.layout();
    SearchResult result{Placement(layout.order.size()), {}, 0};
    const std::size_t chords = layout.chords();
    if (chords == 0) return result;
    records_.reserve(chords * max_hands);  // pages are taken as they are written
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
    rings_.begin(chord);
    const ChordAt at = model_.chord_at(chord, rings_);
    views_.resize(previous_.size());
    for (std::size_t j = 0; j < previous_.size(); ++j) model_.view(previous_[j].held, at, views_[j]);
    moves_.clear();
    const bool bounded = model_.bounds();
    for (std::uint32_t k = candidates_.first[chord]; k < candidates_.first[chord + 1]; ++k) {
      const Pick pick = pick_of(candidates_, k);
      ++offering_;
      for (std::size_t j = 0; j < previous_.size(); ++j) {
        const Hand& from = previous_[j];
        if (bounded && from.position != 0 && (views_[j].kept & ~pick.shape->used) == 0) {
          // It lands where the fingering alone takes it, as every hand at
          // its position does; a move that cannot beat the one offered there
          // is not worked out.
          Landed& memo = landed_[static_cast<std::uint8_t>(from.position)];
          if (memo.offering != offering_) memo = {offering_, model_.landing_for(from.position, pick, at)};
          const HandModel::Landing& landed = memo.landed;
          if (offered_at_most(landed.position, model_.bound(from.cost, pick, landed))) continue;
          const Step step = model_.step(from.held, views_[j], at, pick);
          offer({model_.stepped(from.cost, pick, step) + landed.move + landed.open, k, landed.position,
                 static_cast<std::uint8_t>(j), step.released});
          continue;
        }
        const Step step = model_.step(from.held, views_[j], at, pick);
        model_.place(from.position, model_.stepped(from.cost, pick, step), step, *pick.shape, at,
                     [&](double cost, int position) {
                       offer({cost, k, position, static_cast<std::uint8_t>(j), step.released});
                     });
      }
    }
    keep_layer(at);
  }

  // The move, unless a cheaper one of the same candidate and position is
  // there already; it takes the place of a dearer one.
  void offer(const Move& move) {
    // Positions lie within a fret of the frets' range; others are looked for one by one.
    const auto key = static_cast<std::size_t>(move.position + 256);
    if (key >= slots_.size()) return offer_outside(move);
    Slot& slot = slots_[key];
    if (slot.offering != offering_) {
      slot = {offering_, static_cast<std::uint32_t>(moves_.size())};
      moves_.push_back(move);
      return;
    }
    Move& there = moves_[slot.move];
    if (!(there.cost <= move.cost)) there = move;
  }

  // True when the candidate being offered has a move at `position` of at
  // most `cost`.
  bool offered_at_most(int position, double cost) const {
    const auto key = static_cast<std::size_t>(position + 256);
    if (key >= slots_.size()) return false;
    const Slot& slot = slots_[key];
    return slot.offering == offering_ && moves_[slot.move].cost <= cost;
  }

  void offer_outside(const Move& move) {
    for (Move& there : moves_) {
      if (there.candidate != move.candidate || there.position != move.position) continue;
      if (!(there.cost <= move.cost)) there = move;
      return;
    }
    moves_.push_back(move);
  }

  // At most max_hands moves, each candidate's cheapest first (a fingering
  // dearer now may be the one that holds what a later chord needs), then
  // the cheapest others.
  void keep_layer(const ChordAt& at) {
    if (moves_.size() > max_hands) {
      std::size_t kept = 0;  // the moves of a candidate lie together
      for (std::size_t begin = 0; begin < moves_.size();) {
        std::size_t end = begin + 1;
        std::size_t best = begin;
        for (; end < moves_.size() && moves_[end].candidate == moves_[begin].candidate; ++end)
          if (moves_[end].cost < moves_[best].cost) best = end;
        std::swap(moves_[kept++], moves_[best]);
        begin = end;
      }
      const auto cheaper = [](const Move& a, const Move& b) {
        return a.cost != b.cost ? a.cost < b.cost : a.candidate < b.candidate;
      };
      // More candidates than hands: the cheapest candidates' best; fewer:
      // every candidate's best and the cheapest others.
      const auto from = static_cast<std::ptrdiff_t>(kept >= max_hands ? 0 : kept);
      const auto end = static_cast<std::ptrdiff_t>(kept >= max_hands ? kept : moves_.size());
      const auto keep = static_cast<std::ptrdiff_t>(max_hands);
      if (end > keep) std::nth_element(moves_.begin() + from, moves_.begin() + keep, moves_.begin() + end, cheaper);
      moves_.resize(max_hands);
    }
    current_.resize(moves_.size());
    for (std::size_t i = 0; i < moves_.size(); ++i) {
      const Move& move = moves_[i];
      const Hand& from = previous_[move.from];
      Hand& next = current_[i];
      next.held = from.held;
      model_.land(next.held, at, pick_of(candidates_, move.candidate), move.released);
      next.cost = move.cost;
      next.position = static_cast<std::int8_t>(move.position);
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
  Rings& rings_;
  std::vector<Hand> previous_;
  std::vector<Hand> current_;
  std::vector<HandView> views_;
  std::vector<Move> moves_;
  std::vector<Record> records_;
  // Per position: the move of the candidate being offered, if any.
  struct Slot {
    std::uint32_t offering = 0;
    std::uint32_t move = 0;
  };
  std::array<Slot, 512> slots_{};
  std::uint32_t offering_ = 0;  // counts the candidates offered
  // Per position a hand is at: where the candidate being offered takes it.
  struct Landed {
    std::uint32_t offering = 0;
    HandModel::Landing landed{};
  };
  std::array<Landed, 256> landed_{};
};

// The search over one fingering a chord: every hand holds the same notes,
// so one Held serves them all, and they differ in position and cost alone.
// At most one hand is unplaced (position 0), and only it branches, into at
// most position_frets positions; the others move to one position each, so
// there are never more hands than that. N fingerings are costed side by
// side, sharing what each chord is; pick_of_chord(c, n) gives the n-th's.
template <std::size_t N, class PickOf>
std::array<double, N> cheapest_positions(const HandModel& model, Rings& rings, PickOf&& pick_of_chord) {
  struct At {
    double cost;
    int position;
  };
  struct Fingering {
    std::array<At, position_frets> hands{};
    std::array<At, position_frets> next{};
    std::size_t count = 1;
    Held held;
    HandView view;
  };
  std::array<double, N> best{};
  const std::size_t chords = model.layout().chords();
  if (chords == 0) return best;
  std::array<Fingering, N> fingerings{};
  for (std::size_t c = 0; c < chords; ++c) {
    rings.begin(c);
    const ChordAt at = model.chord_at(c, rings);
    for (std::size_t n = 0; n < N; ++n) {
      Fingering& f = fingerings[n];
      const Pick pick = pick_of_chord(c, n);
      model.view(f.held, at, f.view);
      const Step step = model.step(f.held, f.view, at, pick);
      std::size_t next_count = 0;
      for (std::size_t i = 0; i < f.count; ++i) {
        model.place(f.hands[i].position, model.stepped(f.hands[i].cost, pick, step), step, *pick.shape, at,
                    [&](double cost, int position) {
                      for (std::size_t j = 0; j < next_count; ++j) {
                        if (f.next[j].position != position) continue;
                        if (f.next[j].cost <= cost) return;
                        f.next[j].cost = cost;
                        return;
                      }
                      if (next_count < f.next.size()) f.next[next_count++] = {cost, position};
                    });
      }
      model.land(f.held, at, pick, step.released);
      f.hands.swap(f.next);
      f.count = next_count;
    }
  }
  for (std::size_t n = 0; n < N; ++n) {
    const Fingering& f = fingerings[n];
    best[n] = f.hands[0].cost;
    for (std::size_t i = 1; i < f.count; ++i) best[n] = std::min(best[n], f.hands[i].cost);
  }
  return best;
}

}  // namespace

SearchResult search_hands(const Fretboard& board, const ChordLayout& layout, const ChordTiming& timing,
                          const Candidates& candidates, int span, const FingeringWeights& weights) {
  const HandModel model(board, layout, timing, span, weights);
  Rings rings(timing, weights);
  return HandSearch(model, candidates, rings).run();
}

Cheapest cheapest_of(const Fretboard& board, const ChordLayout& layout, const ChordTiming& timing,
                     const Candidates& candidates, const std::array<const std::vector<std::uint32_t>*, 3>& chosen,
                     int span, const FingeringWeights& weights) {
  const HandModel model(board, layout, timing, span, weights);
  Rings rings(timing, weights);
  Cheapest best{0, cheapest_positions<1>(model, rings, [&](std::size_t c, std::size_t) {
                  return pick_of(candidates, (*chosen[0])[c]);
                })[0]};
  // The others side by side, but those that cannot cost less.
  std::array<std::size_t, 2> others{};
  std::size_t count = 0;
  for (std::size_t n = 1; n < chosen.size(); ++n)
    if (!model.floors() || model.floor(candidates, *chosen[n]) < best.cost) others[count++] = n;
  const auto pick_other = [&](std::size_t c, std::size_t i) { return pick_of(candidates, (*chosen[others[i]])[c]); };
  std::array<double, 2> costs{};
  if (count == 2) {
    costs = cheapest_positions<2>(model, rings, pick_other);
  } else if (count == 1) {
    costs[0] = cheapest_positions<1>(model, rings, pick_other)[0];
  }
  for (std::size_t i = 0; i < count; ++i)
    if (costs[i] < best.cost) best = {others[i], costs[i]};
  return best;
}

double placement_cost(const Fretboard& board, const ChordLayout& layout, const ChordTiming& timing,
                      const Placement& placement, int span, const FingeringWeights& weights) {
  const HandModel model(board, layout, timing, span, weights);
  Rings rings(timing, weights);
  ChordShape shape;
  return cheapest_positions<1>(model, rings, [&](std::size_t c, std::size_t) {
    const std::uint32_t first = layout.first[c];
    const std::int8_t* strings = placement.strings.data() + first;
    const std::int8_t* frets = placement.frets.data() + first;
    shape = shape_of(strings, frets, static_cast<int>(layout.size_of(c)), span, has_grips(board));
    return Pick{strings, frets, &shape, static_cost(shape, weights)};
  })[0];
}

}  // namespace fretwright::score::fingering
