#include "rhythm_layout.h"

#include <algorithm>
#include <array>

#include "measures.h"

namespace fretwright::score {

namespace {

// Ticks past this are taken as this, so products with the divisions stay in range.
constexpr Tick max_tick = Tick{1} << 48;
// More measures than any real piece holds; past it the last measure runs to the end.
constexpr std::size_t measure_limit = 10000;
// Values one stretch of time is split into before the rest goes into one value.
constexpr int piece_limit = 64;

Tick clamp_tick(Tick tick) { return std::clamp<Tick>(tick, 0, max_tick); }

int power_of_two_at_most(int value, int low, int high) {
  int result = low;
  while (result * 2 <= std::min(value, high)) result *= 2;
  return result;
}

struct TimedValue {
  NoteValue value;
  Tick duration = 0;
};

// Every value a grid can write exactly, longest first.
struct ValueTable {
  std::vector<TimedValue> straight;
  std::vector<TimedValue> triplet;

  explicit ValueTable(int divisions) {
    for (int type = -1; type <= 10; ++type) {
      for (int dots = 0; dots <= 1; ++dots) {
        const NoteValue value{type, dots, false};
        if (const Tick duration = value_duration(value, divisions); duration > 0) straight.push_back({value, duration});
      }
      const NoteValue triplet_value{type, 0, true};
      if (const Tick duration = value_duration(triplet_value, divisions); duration > 0) {
        triplet.push_back({triplet_value, duration});
      }
    }
    const auto longest_first = [](const TimedValue& a, const TimedValue& b) { return a.duration > b.duration; };
    std::sort(straight.begin(), straight.end(), longest_first);
    std::sort(triplet.begin(), triplet.end(), longest_first);
  }
};

const TimedValue* longest_within(const std::vector<TimedValue>& values, Tick length) {
  for (const TimedValue& value : values) {
    if (value.duration <= length) return &value;
  }
  return nullptr;
}

struct Chord {
  Tick on = 0;
  Tick off = 0;
  int voice = 1;
};

struct Piece {
  Tick offset = 0;
  Tick duration = 0;
  NoteValue value;
};

// Splits stretches of one measure into written values.
class MeasureSplitter {
 public:
  MeasureSplitter(const RhythmGrid& grid, const std::vector<Tick>& triplet_beats)
      : grid_(grid), values_(grid.divisions()), triplet_beats_(triplet_beats) {}

  // Appends the values of [from, to) of `measure` (offsets from its start).
  void split(const GridMeasure& measure, Tick from, Tick to, std::vector<Piece>& pieces) const {
    const std::size_t first = pieces.size();
    Tick at = from;
    while (at < to) {
      if (pieces.size() - first >= piece_limit) {
        pieces.push_back({at, to - at, longest_value()});
        break;
      }
      at = grid_.quantized() ? split_on_grid(measure, at, to, pieces, first) : split_ticks(at, to, pieces, first);
    }
  }

 private:
  Tick split_on_grid(const GridMeasure& measure, Tick at, Tick to, std::vector<Piece>& pieces,
                     std::size_t first) const {
    const Tick beat = grid_.beat();
    const Tick beat_start = at - at % beat;
    const Tick beat_end = std::min(beat_start + beat, measure.length);
    if (is_triplet_beat(measure.start + beat_start)) {
      const Tick stop = std::min(to, beat_end);
      if (at == beat_start && stop == beat_start + beat) {
        if (const TimedValue* whole_beat = longest_within(values_.straight, beat); whole_beat->duration == beat) {
          pieces.push_back({at, beat, whole_beat->value});
          return stop;
        }
      }
      fill(values_.triplet, at, stop, pieces, first);
      return stop;
    }
    Tick limit = to;
    const auto next_triplet = std::upper_bound(triplet_beats_.begin(), triplet_beats_.end(), measure.start + beat_start);
    if (next_triplet != triplet_beats_.end()) limit = std::min(limit, *next_triplet - measure.start);
    // A value that starts off the beat ends on the next one, so beats stay visible.
    if (at != beat_start) limit = std::min(limit, beat_end);
    if (const TimedValue* value = longest_within(values_.straight, limit - at)) {
      pieces.push_back({at, value->duration, value->value});
      return at + value->duration;
    }
    fill(values_.triplet, at, limit, pieces, first);
    return limit;
  }

  Tick split_ticks(Tick at, Tick to, std::vector<Piece>& pieces, std::size_t first) const {
    fill(values_.straight, at, to, pieces, first);
    return to;
  }

  // Longest values first; what no value holds goes into the last one, so the
  // durations always add up.
  void fill(const std::vector<TimedValue>& values, Tick at, Tick stop, std::vector<Piece>& pieces,
            std::size_t first) const {
    while (at < stop) {
      if (pieces.size() - first >= piece_limit) {
        pieces.push_back({at, stop - at, longest_value()});
        return;
      }
      const TimedValue* value = longest_within(values, stop - at);
      if (value == nullptr) {
        if (pieces.size() > first) {
          pieces.back().duration += stop - at;
        } else {
          pieces.push_back({at, stop - at, shortest_value()});
        }
        return;
      }
      pieces.push_back({at, value->duration, value->value});
      at += value->duration;
    }
  }

  NoteValue longest_value() const { return values_.straight.empty() ? NoteValue{-1, 0, false} : values_.straight.front().value; }
  NoteValue shortest_value() const { return values_.straight.empty() ? NoteValue{10, 0, false} : values_.straight.back().value; }

  bool is_triplet_beat(Tick beat_start) const {
    return std::binary_search(triplet_beats_.begin(), triplet_beats_.end(), beat_start);
  }

  const RhythmGrid& grid_;
  ValueTable values_;
  const std::vector<Tick>& triplet_beats_;
};

// Voices take chords one after another; see lay_out_part.
std::vector<Chord> assign_voices(const FingeredPart& part, const std::vector<Tick>& on, const std::vector<Tick>& off,
                                 const std::vector<std::uint32_t>& order, std::vector<std::int32_t>& chord_of_note) {
  std::vector<Chord> chords;
  std::array<std::int32_t, 2> last = {-1, -1};
  for (const std::uint32_t n : order) {
    const int preferred = part.notes[n].voice == 2 ? 1 : 0;
    std::int32_t chosen = -1;
    for (const int v : {preferred, 1 - preferred}) {
      const std::int32_t c = last[static_cast<std::size_t>(v)];
      if (c >= 0 && chords[static_cast<std::size_t>(c)].on == on[n] && chords[static_cast<std::size_t>(c)].off == off[n]) {
        chosen = c;
        break;
      }
      if (c < 0 || chords[static_cast<std::size_t>(c)].off <= on[n]) {
        chosen = static_cast<std::int32_t>(chords.size());
        chords.push_back({on[n], off[n], v + 1});
        last[static_cast<std::size_t>(v)] = chosen;
        break;
      }
    }
    if (chosen < 0) {
      // Neither voice is free: the note joins the chord that starts with it,
      // or cuts the one sounding in its own voice.
      Chord& sounding = chords[static_cast<std::size_t>(last[static_cast<std::size_t>(preferred)])];
      if (sounding.on == on[n]) {
        sounding.off = std::max(sounding.off, off[n]);
        chosen = last[static_cast<std::size_t>(preferred)];
      } else {
        sounding.off = on[n];
        chosen = static_cast<std::int32_t>(chords.size());
        chords.push_back({on[n], off[n], preferred + 1});
        last[static_cast<std::size_t>(preferred)] = chosen;
      }
    }
    chord_of_note[n] = chosen;
  }
  return chords;
}

// A string sounds one note at a time. Where the grid moves a short note onto
// the next one of its string, it goes to the grid point before when that is
// free; and a note ends where the next one on its string starts. Notes that
// stay together (the file starts them together on one string, or too many
// crowd into one grid step) stay in one chord: none is moved past the end.
void keep_strings_apart(const FingeredPart& part, const RhythmGrid& grid, std::vector<std::uint32_t>& order,
                        std::vector<Tick>& on, std::vector<Tick>& off) {
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const FingeredNote& x = part.notes[a];
    const FingeredNote& y = part.notes[b];
    if (x.string != y.string) return x.string < y.string;
    return x.onset != y.onset ? x.onset < y.onset : a < b;
  });
  for (std::size_t i = 1; i < order.size(); ++i) {
    const std::uint32_t a = order[i - 1];
    const std::uint32_t b = order[i];
    if (part.notes[a].string != part.notes[b].string) continue;
    const bool has_before = i >= 2 && part.notes[order[i - 2]].string == part.notes[a].string;
    if (on[b] <= on[a]) {
      const Tick before = grid.point_before(on[b]);
      if (before < on[b] && (!has_before || before > on[order[i - 2]])) {
        on[a] = before;
        if (has_before) off[order[i - 2]] = std::min(off[order[i - 2]], before);
      }
    }
    if (on[b] > on[a]) off[a] = std::min(off[a], on[b]);
  }
}

}  // namespace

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
  if (value.triplet) {
    if (total * 2 % 3 != 0) return 0;
    total = total * 2 / 3;
  }
  return total;
}

RhythmGrid::RhythmGrid(const FingeredScore& score, int quantize) : division_(std::max(1, score.division)) {
  if (quantize <= 0) {
    divisions_ = division_;
  } else {
    const int notes_a_whole = power_of_two_at_most(quantize, 4, 64);
    int deepest_denominator = 1;
    for (const MeterChange& meter : score.meter_map) {
      deepest_denominator = std::max(deepest_denominator, power_of_two_at_most(meter.denominator, 1, 64));
    }
    // Finer divisions where a meter's measures are not whole grid steps.
    const int scale = std::max(1, deepest_denominator / notes_a_whole);
    divisions_ = 3 * notes_a_whole / 4 * scale;
    straight_step_ = 3 * scale;
    triplet_step_ = 4 * scale;
    beat_ = 12 * scale;
  }

  Tick end_tick = 0;
  for (const FingeredPart& part : score.parts) {
    for (const FingeredNote& note : part.notes) {
      end_tick = std::max(end_tick, clamp_tick(clamp_tick(note.onset) + std::max<Tick>(1, note.duration)));
    }
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    measures_.clear();
    const std::vector<Measure> measures = measures_until(score.meter_map, division_, end_tick, measure_limit);
    for (std::size_t i = 0; i < measures.size(); ++i) {
      const Tick start = units_of_tick(clamp_tick(measures[i].start));
      const Tick nominal = std::max<Tick>(1, Tick{4} * divisions_ * std::max(1, measures[i].numerator) /
                                                 std::max(1, measures[i].denominator));
      const Tick stop = i + 1 < measures.size() ? units_of_tick(clamp_tick(measures[i + 1].start))
                                                : std::max(start + nominal, units_of_tick(end_tick));
      if (stop <= start) continue;
      // A meter of 0 beats (a broken file) is written as 1.
      measures_.push_back({start, stop - start, std::max(1, measures[i].numerator), std::max(1, measures[i].denominator)});
    }
    if (measures_.empty()) measures_.push_back({0, 4 * Tick{divisions_}, 4, 4});
    // A short note at the very end may be written later than it sounds: give it room.
    bool room = true;
    for (const FingeredPart& part : score.parts) {
      for (const FingeredNote& note : part.notes) {
        const Tick at = position(clamp_tick(note.onset));
        if (at + shortest_after(at) > end()) room = false;
      }
    }
    if (room) break;
    end_tick = clamp_tick(end_tick + Tick{4} * division_);
  }
}

Tick RhythmGrid::units_of_tick(Tick tick) const {
  const Tick whole = tick / division_;
  const Tick rest = tick % division_;
  return whole * divisions_ + (rest * divisions_ + division_ / 2) / division_;
}

std::size_t RhythmGrid::measure_at(Tick position) const {
  const auto after = std::upper_bound(measures_.begin(), measures_.end(), position,
                                      [](Tick p, const GridMeasure& m) { return p < m.start; });
  return after == measures_.begin() ? 0 : static_cast<std::size_t>(after - measures_.begin()) - 1;
}

Tick RhythmGrid::position(Tick tick) const {
  tick = clamp_tick(tick);
  if (!quantized()) return std::min(tick, end());
  // The position is units + fraction / division_.
  const Tick units = tick / division_ * divisions_ + tick % division_ * divisions_ / division_;
  const Tick fraction = tick % division_ * divisions_ % division_;
  const GridMeasure& measure = measures_[measure_at(units)];
  const Tick relative = units - measure.start;
  const Tick beat_start = relative - relative % beat_;
  const Tick in_beat = (relative - beat_start) * division_ + fraction;
  const auto nearest = [&](Tick step) {
    const Tick span = step * division_;
    const Tick k = (in_beat + span / 2) / span;
    const Tick error = in_beat > k * span ? in_beat - k * span : k * span - in_beat;
    return std::pair<Tick, Tick>{k * step, error};
  };
  const auto straight = nearest(straight_step_);
  const auto triplet = nearest(triplet_step_);
  const Tick snapped = triplet.second < straight.second ? triplet.first : straight.first;
  return std::min(measure.start + beat_start + snapped, measure.start + measure.length);
}

Tick RhythmGrid::shortest_after(Tick position) const {
  if (!quantized()) return 1;
  const GridMeasure& measure = measures_[measure_at(position)];
  const Tick in_beat = (position - measure.start) % beat_;
  const Tick to_straight = (in_beat / straight_step_ + 1) * straight_step_ - in_beat;
  const Tick to_triplet = (in_beat / triplet_step_ + 1) * triplet_step_ - in_beat;
  return std::min(to_straight, to_triplet);
}

Tick RhythmGrid::point_before(Tick position) const {
  if (position <= 0) return 0;
  if (!quantized()) return position - 1;
  const GridMeasure& measure = measures_[measure_at(position - 1)];
  const Tick relative = position - 1 - measure.start;
  const Tick beat_start = relative - relative % beat_;
  const Tick in_beat = relative - beat_start;
  const Tick point = std::max(in_beat - in_beat % straight_step_, in_beat - in_beat % triplet_step_);
  return measure.start + beat_start + point;
}

RhythmLayout lay_out_part(const FingeredPart& part, const RhythmGrid& grid) {
  RhythmLayout layout;
  const std::size_t count = part.notes.size();
  std::vector<Tick> on(count);
  std::vector<Tick> off(count);
  for (std::size_t n = 0; n < count; ++n) {
    const FingeredNote& note = part.notes[n];
    const Tick onset = clamp_tick(note.onset);
    on[n] = grid.position(onset);
    off[n] = grid.position(clamp_tick(onset + std::max<Tick>(1, note.duration)));
    if (off[n] <= on[n]) off[n] = on[n] + grid.shortest_after(on[n]);
  }
  std::vector<std::uint32_t> order(count);
  for (std::size_t n = 0; n < count; ++n) order[n] = static_cast<std::uint32_t>(n);
  keep_strings_apart(part, grid, order, on, off);
  // Highest first among notes that start together, so the melody takes the first voice.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (on[a] != on[b]) return on[a] < on[b];
    if (part.notes[a].pitch != part.notes[b].pitch) return part.notes[a].pitch > part.notes[b].pitch;
    return a < b;
  });

  std::vector<std::int32_t> chord_of_note(count, -1);
  const std::vector<Chord> chords = assign_voices(part, on, off, order, chord_of_note);

  // Notes of each chord together, in the order taken.
  layout.chords.resize(chords.size());
  for (const std::uint32_t n : order) ++layout.chords[static_cast<std::size_t>(chord_of_note[n])].count;
  std::uint32_t next = 0;
  for (RhythmChord& chord : layout.chords) {
    chord.first = next;
    next += chord.count;
    chord.count = 0;
  }
  layout.chord_notes.resize(count);
  for (const std::uint32_t n : order) {
    RhythmChord& chord = layout.chords[static_cast<std::size_t>(chord_of_note[n])];
    layout.chord_notes[chord.first + chord.count++] = n;
  }

  std::array<std::vector<std::uint32_t>, 2> voice_chords;
  for (std::size_t c = 0; c < chords.size(); ++c) {
    voice_chords[static_cast<std::size_t>(chords[c].voice - 1)].push_back(static_cast<std::uint32_t>(c));
  }

  // A beat where a chord of a voice starts or ends off the straight grid is
  // written in triplets in that voice.
  std::array<std::vector<Tick>, 2> triplet_beats;
  if (grid.quantized()) {
    for (const Chord& chord : chords) {
      std::vector<Tick>& beats = triplet_beats[static_cast<std::size_t>(chord.voice - 1)];
      for (const Tick at : {chord.on, chord.off}) {
        const GridMeasure& measure = grid.measures()[grid.measure_at(at)];
        const Tick relative = at - measure.start;
        if (relative % grid.straight_step() != 0) beats.push_back(measure.start + relative - relative % grid.beat());
      }
    }
    for (std::vector<Tick>& beats : triplet_beats) {
      std::sort(beats.begin(), beats.end());
      beats.erase(std::unique(beats.begin(), beats.end()), beats.end());
    }
  }

  const std::array<MeasureSplitter, 2> splitters = {MeasureSplitter(grid, triplet_beats[0]),
                                                    MeasureSplitter(grid, triplet_beats[1])};
  std::vector<Piece> pieces;
  std::array<std::size_t, 2> next_chord = {0, 0};
  layout.measures.resize(grid.measures().size());
  for (std::size_t m = 0; m < grid.measures().size(); ++m) {
    const GridMeasure& measure = grid.measures()[m];
    const Tick measure_end = measure.start + measure.length;
    layout.measures[m].first_event = static_cast<std::uint32_t>(layout.events.size());
    for (int v = 0; v < 2; ++v) {
      const std::vector<std::uint32_t>& list = voice_chords[static_cast<std::size_t>(v)];
      std::size_t& k = next_chord[static_cast<std::size_t>(v)];
      const std::size_t voice_first = layout.events.size();
      if (k >= list.size() || chords[list[k]].on >= measure_end) {
        if (v == 0) {
          RhythmEvent rest;
          rest.duration = measure.length;
          rest.measure_rest = true;
          rest.value = {0, 0, false};
          layout.events.push_back(rest);
        }
        continue;
      }
      const auto emit = [&](Tick from, Tick to, std::int32_t chord, bool tied_from, bool tied_to) {
        pieces.clear();
        splitters[static_cast<std::size_t>(v)].split(measure, from - measure.start, to - measure.start, pieces);
        for (std::size_t p = 0; p < pieces.size(); ++p) {
          RhythmEvent event;
          event.offset = pieces[p].offset;
          event.duration = pieces[p].duration;
          event.value = pieces[p].value;
          event.voice = v + 1;
          event.chord = chord;
          if (chord >= 0) {
            event.tied_from_previous = p > 0 || tied_from;
            event.tied_to_next = p + 1 < pieces.size() || tied_to;
          }
          layout.events.push_back(event);
        }
      };
      Tick at = measure.start;
      while (k < list.size() && chords[list[k]].on < measure_end) {
        const Chord& chord = chords[list[k]];
        const Tick from = std::max(chord.on, measure.start);
        if (from > at) emit(at, from, -1, false, false);
        const Tick to = std::min(chord.off, measure_end);
        emit(from, to, static_cast<std::int32_t>(list[k]), chord.on < from, chord.off > to);
        at = to;
        if (chord.off > measure_end) break;
        ++k;
      }
      if (at < measure_end) emit(at, measure_end, -1, false, false);
      // Triplets of one beat form one bracket.
      if (grid.quantized()) {
        for (std::size_t e = voice_first; e < layout.events.size(); ++e) {
          RhythmEvent& event = layout.events[e];
          if (!event.value.triplet) continue;
          const Tick beat = event.offset / grid.beat();
          const auto joins = [&](std::size_t other) {
            return other >= voice_first && other < layout.events.size() && layout.events[other].value.triplet &&
                   layout.events[other].offset / grid.beat() == beat;
          };
          event.tuplet_start = !joins(e - 1);
          event.tuplet_stop = !joins(e + 1);
        }
      }
    }
    layout.measures[m].event_count =
        static_cast<std::uint32_t>(layout.events.size()) - layout.measures[m].first_event;
  }
  return layout;
}

}  // namespace fretwright::score
