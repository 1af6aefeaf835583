/*
 * Turns stretches of a measure, given in ticks, into written note values. The splitter's
 * constructor works out once which values the grid can hold exactly and sorts them longest first,
 * and split() then takes one piece after another from the front of the stretch until nothing is
 * left. At the start of a beat it first tries a value longer than the beat, and otherwise it stays
 * inside the beat. TupletBeats tells it which beats use tuplet values, and has to be sorted before
 * it is asked.
 */
#include "score/formats/rhythm_values.h"

#include <algorithm>

namespace fretwright::score {

namespace {

constexpr std::size_t piece_limit = 64;  // values of one stretch before a broken file's rest goes into one

}  // namespace

// Works in whole ticks and gives 0 as soon as a division would leave a remainder, so 0 also means
// the grid cannot hold the value. With 480 divisions, type 2 is 1920 / 4 = 480, one dot adds 240
// for 720, and a tuplet of 3 without the dot gives 480 * 2 / 3 = 320.
Tick value_duration(const NoteValue& value, int divisions) {
  if (value.type < -1 || value.type > 10 || value.dots < 0 || value.dots > 3 || divisions <= 0) return 0;
  const Tick whole = Tick{4} * divisions;
  Tick base = 0;
  if (value.type == -1) {
    base = 2 * whole;
  } else {
    const Tick divisor = Tick{1} << value.type;
    if (whole % divisor != 0) return 0;
    base = whole / divisor;
  }
  Tick total = base;
  for (int dot = 1; dot <= value.dots; ++dot) {
    const Tick divisor = Tick{1} << dot;
    if (base % divisor != 0) return 0;
    total += base / divisor;
  }
  if (value.tuplet != 0) {
    if (value.tuplet != 3 && value.tuplet != 6) return 0;
    if (total * 2 % 3 != 0) return 0;
    total = total * 2 / 3;
  }
  return total;
}

void TupletBeats::sort() {
  // Pairs sort by start and then by steps, so of two entries for one beat the smaller subdivision
  // comes first and is the one that stays.
  std::sort(beats_.begin(), beats_.end());
  beats_.erase(
      std::unique(beats_.begin(), beats_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
      beats_.end());
}

int TupletBeats::at(Tick beat_start) const {
  const auto found = std::lower_bound(beats_.begin(), beats_.end(), std::pair<Tick, int>{beat_start, 0});
  return found != beats_.end() && found->first == beat_start ? found->second : 0;
}

ValueSplitter::ValueSplitter(const RhythmGrid& grid) : quantized_(grid.quantized()) {
  for (int type = -1; type <= 10; ++type) {
    for (int dots = 0; dots <= 1; ++dots) {
      // Tuplet lists stay empty on an unquantized grid, so a tuplet beat there finds no value
      // inside it.
      for (const int tuplet : {0, 3, 6}) {
        if (tuplet != 0 && !quantized_) continue;
        const NoteValue value{static_cast<std::int8_t>(type), static_cast<std::int8_t>(dots),
                              static_cast<std::int8_t>(tuplet)};
        const Tick duration = value_duration(value, grid.divisions());
        if (duration <= 0) continue;
        (tuplet == 0 ? straight_ : tuplet == 3 ? triplet_ : sextuplet_).push_back({value, duration});
      }
    }
  }
  const auto longest_first = [](const TimedValue& a, const TimedValue& b) { return a.duration > b.duration; };
  for (auto* values : {&straight_, &triplet_, &sextuplet_})
    std::stable_sort(values->begin(), values->end(), longest_first);
}

void ValueSplitter::split(const GridMeasure& measure, Tick from, Tick to, const TupletBeats& tuplets,
                          std::vector<Piece>& pieces) const {
  const std::size_t first = pieces.size();
  while (from < to) {
    // Bounds the output for one stretch: after 64 pieces the remainder becomes a single piece
    // whose duration need not match its value.
    if (pieces.size() - first >= piece_limit) {
      pieces.push_back({from, to - from, longest_value()});
      return;
    }
    const Piece piece = next_piece(measure, from, to, tuplets);
    if (piece.duration == 0) {
      // Ticks of an unquantized grid that no value holds go into the value before.
      if (pieces.size() > first) {
        pieces.back().duration += to - from;
      } else {
        // With no piece before it to stretch, the remainder takes the shortest straight value, or
        // type 10 when the grid holds none. The duration still covers the whole stretch.
        pieces.push_back({from, to - from, straight_.empty() ? NoteValue{10, 0, 0} : straight_.back().value});
      }
      return;
    }
    pieces.push_back(piece);
    from += piece.duration;
  }
}

Piece ValueSplitter::next_piece(const GridMeasure& measure, Tick at, Tick to, const TupletBeats& tuplets) const {
  const Tick beat = measure.beat;
  const Tick beat_start = at - at % beat;
  if (at == beat_start) {
    if (const Piece longer = longer_value(measure, at, to, tuplets); longer.duration > 0) return longer;
  }
  const Tick beat_end = std::min(beat_start + beat, measure.length);
  const Tick stop = std::min(to, beat_end);
  const int tuplet = beat_end == beat_start + beat ? tuplets.at(measure.start + beat_start) : 0;
  // A tuplet beat that is filled from start to end needs no tuplet value, so it falls through to
  // the straight list. A last beat cut short by the measure's end counts as straight too.
  if (tuplet != 0 && !(at == beat_start && stop == beat_end))
    return within(tuplet == 3 ? triplet_ : sextuplet_, at, stop);
  return within(straight_, at, stop);
}

Piece ValueSplitter::longer_value(const GridMeasure& measure, Tick at, Tick to, const TupletBeats& tuplets) const {
  const Tick beat = measure.beat;
  const Tick limit = std::min(to, measure.length);
  if (straight_.empty() || limit - at <= beat) return {};
  const Tick beats = measure.length % beat == 0 ? measure.length / beat : 0;
  // The middle of a bar of four (or six, eight) beats is crossed only from its start.
  const Tick middle = beats >= 4 && beats % 2 == 0 ? measure.length / 2 : 0;
  // In 4/4 with 480 divisions the middle is 960. A stretch from 480 to 1440 may not become a half
  // note, so next_piece falls back to a quarter in each beat.
  const auto fits = [&](Tick end) { return at == 0 || middle == 0 || !(at < middle && end > middle); };
  const Tick most = std::min((limit - at) / beat, straight_.front().duration / beat);
  // Longest first, trying the half beat before the whole beats. From 0 to 1680 in 4/4, j = 3 finds
  // no value with one dot for 1680, so it returns the dotted half of 1440 and leaves 240 for the
  // next piece.
  for (Tick j = most; j >= 1; --j) {
    // A dotted value may end on the half of a straight beat: a dotted quarter from the beat in 4/4.
    const Tick half_end = at + j * beat + beat / 2;
    if (!measure.compound && beat % 2 == 0 && half_end <= limit && fits(half_end)) {
      const TimedValue* value = exact(half_end - at);
      if (value != nullptr && value->value.dots == 1 && tuplets.at(measure.start + at + j * beat) == 0) {
        return {at, value->duration, value->value};
      }
    }
    const Tick end = at + j * beat;
    // One beat exactly is not longer than the beat, so j = 1 is left to within().
    if (j >= 2 && fits(end)) {
      if (const TimedValue* value = exact(end - at)) return {at, value->duration, value->value};
    }
  }
  return {};
}

// The longest value from `at` within `stop`, of duration 0 when none fits.
Piece ValueSplitter::within(const std::vector<TimedValue>& values, Tick at, Tick stop) const {
  for (const TimedValue& value : values) {
    if (value.duration <= stop - at) return {at, value.duration, value.value};
  }
  return {at, 0, {}};
}

const ValueSplitter::TimedValue* ValueSplitter::exact(Tick duration) const {
  for (const TimedValue& value : straight_) {
    if (value.duration == duration) return &value;
  }
  return nullptr;
}

NoteValue ValueSplitter::longest_value() const {
  return straight_.empty() ? NoteValue{-1, 0, 0} : straight_.front().value;
}

}  // namespace fretwright::score
