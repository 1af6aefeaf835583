#include "score/formats/rhythm_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace fretwright::score {

namespace {

constexpr Tick max_tick = Tick{1} << 48;
// Notes looked at around one note when telling the bass from the melody.
constexpr std::size_t line_window = 64;

Tick clamp_tick(Tick tick) { return std::clamp<Tick>(tick, 0, max_tick); }

// How much harder a subdivision is to read: tuplets more than straight
// values of about the same size.
double complexity(int steps, bool compound) {
  if (!compound && steps % 3 == 0) return steps == 3 ? 0.08 : 0.12;
  static constexpr std::array<double, 7> by_level = {0, 0.02, 0.05, 0.1, 0.15, 0.2, 0.25};
  std::size_t level = 0;
  for (int s = compound && steps >= 3 ? steps / 3 * 2 : steps; s > 1; s /= 2) ++level;
  return by_level[std::min<std::size_t>(level, by_level.size() - 1)];
}

bool is_tuplet(int steps, bool compound) { return !compound && steps % 3 == 0; }

// std::round (halves away from zero) without a call into the library, for
// the small non-negative multiples of beat fractions; exact, as the
// fraction a whole number leaves is.
double rounded(double x) {
  if (!(x >= 0 && x < 0x1p52)) return std::round(x);
  const double whole = static_cast<double>(static_cast<std::int64_t>(x));
  return x - whole >= 0.5 ? whole + 1 : whole;
}

// Where the notes of a part are written: each beat takes the simplest
// subdivision that explains its onsets within a tolerance, else the one
// with the least error for its complexity; ends take the grid of the beat
// they fall in (a straight one where no note starts).
class BeatGrids {
 public:
  // Where the last lookups were, so that lookups in time order walk forward.
  struct Cursor {
    std::size_t measure = 0;
    std::size_t beat = 0;  // into the beats with onsets
  };

  // `onsets` gets where each note's onset is placed, as place() would put it,
  // when the beats come in order; else it is left empty.
  BeatGrids(const FingeredPart& part, const RhythmGrid& grid, std::vector<Tick>& onsets) : grid_(grid) {
    onsets.clear();
    if (!grid.quantized()) return;
    tolerance_ = static_cast<double>(grid.divisions()) / grid.finest();
    const std::vector<FingeredNote>& notes = part.notes;
    std::vector<double> fractions;
    Cursor cursor;
    Spot next;
    if (!notes.empty()) next = spot_of(notes.front().onset, cursor);
    onsets.reserve(notes.size());
    for (std::size_t n = 0; n < notes.size();) {
      const Spot spot = next;
      fractions.clear();
      while (n < notes.size() && next.beat_start == spot.beat_start) {
        fractions.push_back(next.fraction);
        if (++n < notes.size()) next = spot_of(notes[n].onset, cursor);
      }
      const GridMeasure& measure = grid.measures()[spot.measure];
      const int steps = choose(fractions, grid.subdivisions(measure, spot.short_beat), measure, false);
      steps_.push_back({spot.beat_start, steps});
      if (is_tuplet(steps, measure.compound)) tuplets_.add(spot.beat_start, steps);
      for (const double fraction : fractions) onsets.push_back(placed(spot.beat_start, fraction, measure, steps));
    }
    // Notes come sorted by onset, so beats are in order, each once; the sort keeps lookups sound if
    // not, and the onsets are then placed by the beat a lookup finds.
    const auto by_start = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(steps_.begin(), steps_.end(), by_start)) {
      std::stable_sort(steps_.begin(), steps_.end(), by_start);
      onsets.clear();
    }
    tuplets_.sort();
  }

  const TupletBeats& tuplets() const { return tuplets_; }

  // `onset` the onset of a note, else its end.
  Tick place(Tick tick, bool onset, Cursor& cursor) const {
    tick = clamp_tick(tick);
    if (!grid_.quantized()) return std::min(tick, grid_.end());
    const Spot spot = spot_of(tick, cursor);
    const GridMeasure& measure = grid_.measures()[spot.measure];
    return placed(spot.beat_start, spot.fraction, measure, steps_at(spot, measure, onset, cursor));
  }

  // The grid point just before `position` (0 stays 0): of the finest
  // straight grid, or of the beat's tuplets.
  Tick point_before(Tick position) const {
    if (position <= 0) return 0;
    if (!grid_.quantized()) return position - 1;
    const GridMeasure& measure = grid_.measures()[grid_.measure_at(position - 1)];
    const Tick beat_start = measure.start + (position - 1 - measure.start) / measure.beat * measure.beat;
    const int tuplet = tuplets_.at(beat_start);
    const Tick step = tuplet != 0 ? measure.beat / tuplet : measure.beat / grid_.subdivisions(measure, true).back();
    return beat_start + (position - 1 - beat_start) / step * step;
  }

  // The shortest value a note at `position` may take.
  Tick step_at(Tick position) const {
    if (!grid_.quantized()) return 1;
    const GridMeasure& measure = grid_.measures()[grid_.measure_at(position)];
    const Tick beat_start = measure.start + (position - measure.start) / measure.beat * measure.beat;
    const auto found = std::lower_bound(steps_.begin(), steps_.end(), std::pair<Tick, int>{beat_start, 0});
    const int steps = found != steps_.end() && found->first == beat_start ? found->second : 1;
    return measure.beat / steps;
  }

 private:
  struct Spot {
    std::size_t measure = 0;
    Tick beat_start = 0;  // in divisions from the start of the score
    double fraction = 0;  // of the beat, from its start
    bool short_beat = false;
  };

  // The grid point of `steps` a beat nearest `fraction` of the beat from `beat_start`.
  static Tick placed(Tick beat_start, double fraction, const GridMeasure& measure, int steps) {
    const Tick step = measure.beat / steps;
    return std::min(beat_start + static_cast<Tick>(rounded(fraction * steps)) * step, measure.start + measure.length);
  }

  Spot spot_of(Tick tick, Cursor& cursor) const {
    Spot spot;
    spot.measure = cursor.measure = grid_.measure_at_tick(tick, cursor.measure);
    const GridMeasure& measure = grid_.measures()[spot.measure];
    const double offset = std::max(0.0, grid_.offset_of_tick(measure, tick));
    const double beat = static_cast<double>(measure.beat);
    const Tick beat_index = std::min(static_cast<Tick>(offset / beat), (measure.length - 1) / measure.beat);
    spot.beat_start = measure.start + beat_index * measure.beat;
    spot.fraction = offset / beat - static_cast<double>(beat_index);
    spot.short_beat = (beat_index + 1) * measure.beat > measure.length;
    return spot;
  }

  // The first beat with onsets at or after `beat_start`, found from the cursor's.
  std::size_t beat_from(Tick beat_start, std::size_t& near) const {
    near = first_not_before(steps_.size(), near, [&](std::size_t b) { return steps_[b].first < beat_start; });
    return near;
  }

  int steps_at(const Spot& spot, const GridMeasure& measure, bool onset, Cursor& cursor) const {
    const std::size_t found = beat_from(spot.beat_start, cursor.beat);
    if (found < steps_.size() && steps_[found].first == spot.beat_start) return steps_[found].second;
    return choose(std::span<const double>(&spot.fraction, 1), grid_.subdivisions(measure, true), measure, !onset);
  }

  int choose(std::span<const double> fractions, const std::vector<int>& candidates, const GridMeasure& measure,
             bool straight_only) const {
    const double tolerance = tolerance_ / static_cast<double>(measure.beat);
    int best = candidates.back();
    double best_cost = 1e300;
    for (const int steps : candidates) {
      if (straight_only && is_tuplet(steps, measure.compound)) continue;
      double worst = 0;
      double total = 0;
      for (const double f : fractions) {
        const double error = std::abs(f - rounded(f * steps) / steps);
        worst = std::max(worst, error);
        total += error;
      }
      if (worst <= tolerance) return steps;
      const double cost = total + complexity(steps, measure.compound);
      if (cost < best_cost) {
        best_cost = cost;
        best = steps;
      }
    }
    return best;
  }

  const RhythmGrid& grid_;
  double tolerance_ = 0;                     // in divisions: a quarter of the finest straight step
  std::vector<std::pair<Tick, int>> steps_;  // beat start, subdivision; sorted
  TupletBeats tuplets_;
};

// A chord's notes follow the notes of the chord before it in the layout's order.
struct Chord {
  Tick on = 0;
  Tick off = 0;
  int voice = 1;
  std::uint32_t count = 0;
};

// A string sounds one note at a time. Where the grid moves a short note onto
// the next one of its string, it goes to the grid point before when that is
// free; and a note ends where the next one on its string starts. Notes that
// stay together (the file starts them together on one string, or too many
// crowd into one grid step) stay in one chord.
void keep_strings_apart(const FingeredPart& part, const BeatGrids& beats, std::vector<Tick>& on,
                        std::vector<Tick>& off) {
  const std::vector<FingeredNote>& notes = part.notes;
  constexpr std::uint32_t none = UINT32_MAX;
  // `a` and `b` one after the other on a string, `before` the one before `a` there (or none).
  const auto apart = [&](std::uint32_t before, std::uint32_t a, std::uint32_t b) {
    if (on[b] <= on[a] && notes[a].onset != notes[b].onset) {
      const Tick point = beats.point_before(on[b]);
      if (point < on[b] && (before == none || point > on[before])) {
        on[a] = point;
        if (before != none) off[before] = std::min(off[before], point);
      }
    }
    if (on[b] > on[a]) off[a] = std::min(off[a], on[b]);
  };
  // Each string's notes by onset (then as they come): where the notes come by
  // onset, a string's are in the part's order, and strings do not touch each
  // other's notes.
  const auto by_string = [](const FingeredNote& a, const FingeredNote& b) { return a.string < b.string; };
  const auto [lowest, highest] = std::minmax_element(notes.begin(), notes.end(), by_string);
  const bool in_order = std::is_sorted(notes.begin(), notes.end(),
                                       [](const FingeredNote& a, const FingeredNote& b) { return a.onset < b.onset; });
  constexpr int string_limit = 64;
  if (notes.empty()) return;
  if (in_order && highest->string - lowest->string < string_limit) {
    std::array<std::uint32_t, string_limit> last{};
    std::array<std::uint32_t, string_limit> before_last{};
    last.fill(none);
    before_last.fill(none);
    for (std::uint32_t n = 0; n < notes.size(); ++n) {
      const auto s = static_cast<std::size_t>(notes[n].string - lowest->string);
      if (last[s] != none) apart(before_last[s], last[s], n);
      before_last[s] = last[s];
      last[s] = n;
    }
    return;
  }
  std::vector<std::uint32_t> order(notes.size());
  for (std::size_t n = 0; n < order.size(); ++n) order[n] = static_cast<std::uint32_t>(n);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const FingeredNote& x = notes[a];
    const FingeredNote& y = notes[b];
    if (x.string != y.string) return x.string < y.string;
    return x.onset != y.onset ? x.onset < y.onset : a < b;
  });
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (notes[order[i - 1]].string != notes[order[i]].string) continue;
    const bool has_before = i >= 2 && notes[order[i - 2]].string == notes[order[i - 1]].string;
    apart(has_before ? order[i - 2] : none, order[i - 1], order[i]);
  }
}

// `order` sorted by `before`, a strict order: by insertion when it is nearly
// so already, else by std::sort (the same result, as no two are equal).
template <typename Before>
void sort_nearly_sorted(std::vector<std::uint32_t>& order, const Before& before) {
  const std::size_t budget = 4 * order.size() + 64;  // moves before insertion gives up
  std::size_t moves = 0;
  for (std::size_t i = 1; i < order.size(); ++i) {
    const std::uint32_t item = order[i];
    std::size_t j = i;
    for (; j > 0 && before(item, order[j - 1]); --j) {
      if (++moves > budget) {
        order[j] = item;
        std::sort(order.begin(), order.end(), before);
        return;
      }
      order[j] = order[j - 1];
    }
    order[j] = item;
  }
}

// Voice 2 for the bass: a note lowest of all that sound when it starts,
// over which a higher note starts while it sounds.
std::vector<int> choose_voices(const FingeredPart& part, const std::vector<Tick>& on, const std::vector<Tick>& off,
                               const std::vector<std::uint32_t>& by_onset) {
  const std::size_t count = part.notes.size();
  std::vector<int> voice(count, 1);
  std::array<long, 3> pitch_sum = {0, 0, 0};
  std::array<long, 3> notes = {0, 0, 0};
  for (const FingeredNote& note : part.notes) {
    const std::size_t v = note.voice == 2 ? 2 : 1;
    pitch_sum[v] += note.pitch;
    ++notes[v];
  }
  if (notes[1] > 0 && notes[2] > 0) {
    // Two source tracks: the lower line is the second voice.
    const bool second_lower = pitch_sum[2] * notes[1] <= pitch_sum[1] * notes[2];
    for (std::size_t n = 0; n < count; ++n) voice[n] = (part.notes[n].voice == 2) == second_lower ? 2 : 1;
    return voice;
  }
  std::vector<std::uint32_t> sounding;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t n = by_onset[i];
    std::erase_if(sounding, [&](std::uint32_t s) { return off[s] <= on[n]; });
    const int pitch = part.notes[n].pitch;
    bool lowest = true;
    for (const std::uint32_t s : sounding) lowest = lowest && part.notes[s].pitch > pitch;
    for (std::size_t j = i + 1; lowest && j < count && j <= i + line_window && on[by_onset[j]] == on[n]; ++j) {
      lowest = part.notes[by_onset[j]].pitch > pitch;
    }
    if (sounding.size() < line_window) sounding.push_back(n);
    if (!lowest) continue;
    for (std::size_t j = i + 1; j < count && j <= i + line_window && on[by_onset[j]] < off[n]; ++j) {
      const std::uint32_t m = by_onset[j];
      if (on[m] > on[n] && part.notes[m].pitch > pitch) {
        voice[n] = 2;
        break;
      }
    }
  }
  return voice;
}

// A lower note that starts under a held note of voice 1 while voice 2 is
// silent is a line of its own: it goes to voice 2 rather than cut the held note.
void move_inner_lines(const FingeredPart& part, const std::vector<Tick>& on, const std::vector<Tick>& off,
                      const std::vector<std::uint32_t>& by_onset, std::vector<int>& voice) {
  std::vector<Tick> second_voice;  // onsets of voice 2, to see that a moved note ends before the next
  for (const std::uint32_t n : by_onset) {
    if (voice[n] == 2) second_voice.push_back(on[n]);
  }
  Tick held_on = -1;
  Tick held_until = -1;
  int held_lowest = 0;
  Tick second_until = 0;
  std::size_t next_second = 0;
  for (const std::uint32_t n : by_onset) {
    while (next_second < second_voice.size() && second_voice[next_second] <= on[n]) ++next_second;
    if (voice[n] == 2) {
      second_until = std::max(second_until, off[n]);
      continue;
    }
    const int pitch = part.notes[n].pitch;
    const bool free_till_end = next_second >= second_voice.size() || second_voice[next_second] >= off[n];
    if (on[n] > held_on && on[n] < held_until && pitch < held_lowest && second_until <= on[n] && free_till_end) {
      voice[n] = 2;
      second_until = off[n];
      continue;
    }
    if (on[n] != held_on) {
      held_on = on[n];
      held_until = off[n];
      held_lowest = pitch;
    } else {
      held_until = std::max(held_until, off[n]);
      held_lowest = std::min(held_lowest, pitch);
    }
  }
}

// The chords of each voice, in order, their notes highest first in
// `chord_notes`; each ends where the next of its voice starts, and reaches
// it across a short gap.
std::vector<Chord> build_chords(const FingeredPart& part, const RhythmGrid& grid, const BeatGrids& beats,
                                const std::vector<Tick>& on, const std::vector<Tick>& off,
                                std::vector<std::uint32_t>& chord_notes) {
  const std::vector<std::uint32_t> by_onset = chord_notes;
  std::vector<int> voice = choose_voices(part, on, off, by_onset);
  move_inner_lines(part, on, off, by_onset, voice);
  std::stable_partition(chord_notes.begin(), chord_notes.end(), [&](std::uint32_t n) { return voice[n] < 2; });
  std::vector<Chord> chords;
  for (std::size_t i = 0; i < chord_notes.size(); ++i) {
    const std::uint32_t n = chord_notes[i];
    if (chords.empty() || chords.back().voice != voice[n] || chords.back().on != on[n]) {
      chords.push_back({on[n], off[n], voice[n], 0});
    }
    chords.back().off = std::max(chords.back().off, off[n]);
    ++chords.back().count;
  }
  std::size_t near = grid.measures().size();
  for (std::size_t c = 0; c + 1 < chords.size(); ++c) {
    Chord& chord = chords[c];
    const Chord& next = chords[c + 1];
    if (next.voice != chord.voice) continue;
    if (next.on < chord.off) {
      chord.off = next.on;
      continue;
    }
    // A short gap within a beat is articulation, not a rest; one over a beat's start is a rest.
    const Tick gap = next.on - chord.off;
    near = grid.measure_at(chord.off, near);
    const GridMeasure& measure = grid.measures()[near];
    const Tick next_beat = measure.start + (chord.off - measure.start + measure.beat - 1) / measure.beat * measure.beat;
    if (gap > 0 && 2 * gap < measure.beat && gap <= chord.off - chord.on && next.on <= next_beat) chord.off = next.on;
  }
  for (Chord& chord : chords) {
    if (chord.off <= chord.on) chord.off = std::min(chord.on + beats.step_at(chord.on), grid.end());
  }
  return chords;
}

}  // namespace

namespace {

// Writes the measures of a layout, voice by voice.
class MeasureWriter {
 public:
  MeasureWriter(const RhythmGrid& grid, const BeatGrids& beats, const std::vector<Chord>& chords, RhythmLayout& layout)
      : grid_(grid), beats_(beats), splitter_(grid), chords_(chords), layout_(layout) {
    for (std::size_t c = 0; c < chords.size(); ++c) {
      voice_chords_[static_cast<std::size_t>(chords[c].voice - 1)].push_back(static_cast<std::uint32_t>(c));
    }
  }

  void write_all() {
    layout_.measures.resize(grid_.measures().size());
    for (std::size_t m = 0; m < grid_.measures().size(); ++m) {
      layout_.measures[m].first_event = static_cast<std::uint32_t>(layout_.events.size());
      for (std::size_t v = 0; v < 2; ++v) write_voice(grid_.measures()[m], v);
      layout_.measures[m].event_count =
          static_cast<std::uint32_t>(layout_.events.size()) - layout_.measures[m].first_event;
    }
  }

 private:
  void write_voice(const GridMeasure& measure, std::size_t v) {
    const Tick measure_end = measure.start + measure.length;
    const std::vector<std::uint32_t>& list = voice_chords_[v];
    std::size_t& k = next_chord_[v];
    if (k >= list.size() || chords_[list[k]].on >= measure_end) {
      if (v == 0) {
        RhythmEvent rest;
        rest.duration = measure.length;
        rest.measure_rest = true;
        rest.value = {0, 0, 0};
        layout_.events.push_back(rest);
      }
      return;
    }
    const std::size_t voice_first = layout_.events.size();
    Tick at = measure.start;
    while (k < list.size() && chords_[list[k]].on < measure_end) {
      const Chord& chord = chords_[list[k]];
      const Tick from = std::max(chord.on, measure.start);
      if (from > at) emit(measure, static_cast<int>(v) + 1, at, from, -1, false, false);
      const Tick to = std::min(chord.off, measure_end);
      emit(measure, static_cast<int>(v) + 1, from, to, static_cast<std::int32_t>(list[k]),
           chord.on<from, chord.off> to);
      at = to;
      if (chord.off > measure_end) break;
      ++k;
    }
    if (at < measure_end) emit(measure, static_cast<int>(v) + 1, at, measure_end, -1, false, false);
    mark_groups(measure, voice_first);
  }

  void emit(const GridMeasure& measure, int voice, Tick from, Tick to, std::int32_t chord, bool tied_from,
            bool tied_to) {
    pieces_.clear();
    splitter_.split(measure, from - measure.start, to - measure.start, beats_.tuplets(), pieces_);
    for (std::size_t p = 0; p < pieces_.size(); ++p) {
      RhythmEvent event;
      event.offset = pieces_[p].offset;
      event.duration = pieces_[p].duration;
      event.value = pieces_[p].value;
      event.voice = static_cast<std::int8_t>(voice);
      event.chord = chord;
      if (chord >= 0) {
        event.tied_from_previous = p > 0 || tied_from;
        event.tied_to_next = p + 1 < pieces_.size() || tied_to;
      }
      layout_.events.push_back(event);
    }
  }

  // Tuplets of one beat form one bracket; eighths and shorter of one beat one beam.
  void mark_groups(const GridMeasure& measure, std::size_t first) {
    std::vector<RhythmEvent>& events = layout_.events;
    const auto beat_of = [&](const RhythmEvent& event) { return event.offset / measure.beat; };
    for (std::size_t e = first; e < events.size(); ++e) {
      RhythmEvent& event = events[e];
      if (event.value.tuplet != 0) {
        const auto joins = [&](std::size_t other) {
          return other >= first && other < events.size() && events[other].value.tuplet != 0 &&
                 beat_of(events[other]) == beat_of(event);
        };
        event.tuplet_start = !joins(e - 1);
        event.tuplet_stop = !joins(e + 1);
      }
      const auto beamable = [&](std::size_t other) {
        return other >= first && other < events.size() && events[other].chord >= 0 && events[other].value.type >= 3 &&
               beat_of(events[other]) == beat_of(event);
      };
      if (!beamable(e)) continue;
      const bool before = beamable(e - 1);
      const bool after = beamable(e + 1);
      if (before || after) {
        event.beam = !before ? RhythmEvent::Beam::begin : after ? RhythmEvent::Beam::continued : RhythmEvent::Beam::end;
      }
    }
  }

  const RhythmGrid& grid_;
  const BeatGrids& beats_;
  ValueSplitter splitter_;
  const std::vector<Chord>& chords_;
  RhythmLayout& layout_;
  std::array<std::vector<std::uint32_t>, 2> voice_chords_;
  std::array<std::size_t, 2> next_chord_ = {0, 0};
  std::vector<Piece> pieces_;
};

}  // namespace

namespace {

// The chords of each voice on the grid `beats` gives, their notes in `chord_notes`.
// `on` the onsets as BeatGrids placed them, or empty.
std::vector<Chord> lay_out_chords(const FingeredPart& part, const RhythmGrid& grid, const BeatGrids& beats,
                                  std::vector<Tick> on, std::vector<std::uint32_t>& chord_notes) {
  const std::size_t count = part.notes.size();
  const Tick last_point = beats.point_before(grid.end());
  if (on.size() != count) {
    on.resize(count);
    BeatGrids::Cursor onsets;
    for (std::size_t n = 0; n < count; ++n) on[n] = beats.place(clamp_tick(part.notes[n].onset), true, onsets);
  }
  std::vector<Tick> off(count);
  BeatGrids::Cursor ends;
  for (std::size_t n = 0; n < count; ++n) {
    const FingeredNote& note = part.notes[n];
    const Tick onset = clamp_tick(note.onset);
    on[n] = std::min(on[n], last_point);
    off[n] = beats.place(clamp_tick(onset + std::max<Tick>(1, note.duration)), false, ends);
    if (off[n] <= on[n]) off[n] = std::min(on[n] + beats.step_at(on[n]), grid.end());
  }
  keep_strings_apart(part, beats, on, off);

  chord_notes.resize(count);
  for (std::size_t n = 0; n < count; ++n) chord_notes[n] = static_cast<std::uint32_t>(n);
  // Highest first among notes that start together.
  sort_nearly_sorted(chord_notes, [&](std::uint32_t a, std::uint32_t b) {
    if (on[a] != on[b]) return on[a] < on[b];
    if (part.notes[a].pitch != part.notes[b].pitch) return part.notes[a].pitch > part.notes[b].pitch;
    return a < b;
  });
  return build_chords(part, grid, beats, on, off, chord_notes);
}

}  // namespace

struct PlacedChords::Placed {
  Placed(const FingeredPart& part, const RhythmGrid& on_grid) : grid(on_grid), beats(part, on_grid, onsets) {
    chords = lay_out_chords(part, grid, beats, std::move(onsets), chord_notes);
  }

  const RhythmGrid& grid;
  std::vector<Tick> onsets;  // before `beats`, which places them; for the chords, then empty
  BeatGrids beats;
  std::vector<std::uint32_t> chord_notes;
  std::vector<Chord> chords;
};

PlacedChords::PlacedChords(const FingeredPart& part, const RhythmGrid& grid)
    : placed_(std::make_unique<Placed>(part, grid)) {}
PlacedChords::PlacedChords(PlacedChords&&) noexcept = default;
PlacedChords& PlacedChords::operator=(PlacedChords&&) noexcept = default;
PlacedChords::~PlacedChords() = default;

RhythmLayout PlacedChords::lay_out() && {
  const std::unique_ptr<Placed> placed = std::move(placed_);
  RhythmLayout layout;
  layout.chord_notes = std::move(placed->chord_notes);
  layout.chords.reserve(placed->chords.size());
  std::uint32_t first = 0;
  for (const Chord& chord : placed->chords) {
    layout.chords.push_back({first, chord.count});
    first += chord.count;
  }
  MeasureWriter(placed->grid, placed->beats, placed->chords, layout).write_all();
  return layout;
}

std::vector<bool> PlacedChords::silent_measures() const {
  const RhythmGrid& grid = placed_->grid;
  const std::vector<Chord>& chords = placed_->chords;
  std::vector<bool> silent(grid.measures().size(), true);
  // The chord each voice's measure starts from, as MeasureWriter walks them.
  for (const int voice : {1, 2}) {
    std::size_t k = 0;
    const auto next = [&] {
      while (k < chords.size() && chords[k].voice != voice) ++k;
    };
    next();
    for (std::size_t m = 0; m < silent.size(); ++m) {
      const Tick measure_end = grid.measures()[m].start + grid.measures()[m].length;
      if (k >= chords.size() || chords[k].on >= measure_end) continue;
      silent[m] = false;
      while (k < chords.size() && chords[k].on < measure_end && chords[k].off <= measure_end) {
        ++k;
        next();
      }
    }
  }
  return silent;
}

RhythmLayout lay_out_part(const FingeredPart& part, const RhythmGrid& grid) {
  return PlacedChords(part, grid).lay_out();
}

std::vector<bool> silent_measures(const FingeredPart& part, const RhythmGrid& grid) {
  return PlacedChords(part, grid).silent_measures();
}

}  // namespace fretwright::score
