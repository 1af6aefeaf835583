/*
 * Lays a score's measures on a grid of whole units, `divisions_` to a quarter note, and moves
 * ticks onto it. The constructor first picks the units and the beat subdivisions, then builds the
 * measures, which depend on both; the lookups afterwards only read them. Each measure keeps its
 * start in units and in ticks, so that a tick is placed relative to its own bar line. Without
 * quantizing, a unit is a tick and nothing is rounded.
 */
#include "score/formats/rhythm_grid.h"

#include <algorithm>
#include <cmath>

#include "score/measures.h"

namespace fretwright::score {

namespace {

// Ticks past this are taken as this, so products with the divisions stay in range.
constexpr Tick max_tick = Tick{1} << 48;
// More measures than any real piece holds; past it the last measure runs to the end.
constexpr std::size_t measure_limit = 10000;
constexpr int deepest_denominator = 64;

Tick clamp_tick(Tick tick) { return std::clamp<Tick>(tick, 0, max_tick); }

// `low` must be a power of two and is the result even for smaller values: between 4 and 64, 24
// gives 16, 3 gives 4 and 100 gives 64.
int power_of_two_at_most(int value, int low, int high) {
  int result = low;
  while (result * 2 <= std::min(value, high)) result *= 2;
  return result;
}

int exponent_of(int power_of_two) {
  int exponent = 0;
  while ((1 << exponent) < power_of_two) ++exponent;
  return exponent;
}

// 6/8 and 12/8 are compound, and so is 3/8, as a single beat; 3/4 is not.
bool is_compound(int numerator, int denominator) { return denominator >= 8 && numerator % 3 == 0 && numerator >= 3; }

// Steps a beat of 1/denominator (3/denominator when compound) may be cut
// into, when the finest straight value is 1/finest of a whole.
std::vector<int> beat_subdivisions(int finest, int denominator, bool compound, bool short_beat) {
  std::vector<int> steps = {1};
  if (compound) {
    // The first cut of a compound beat is into its three parts: with `finest` 16 and denominator 8
    // the steps are 1, 3, 6.
    for (int p = 1; p * denominator <= finest; p *= 2) steps.push_back(3 * p);
    return steps;
  }
  for (int p = 2; p * denominator <= finest; p *= 2) steps.push_back(p);
  // Triplets are left out for a short beat. With `finest` 16 a quarter beat gets 1, 2, 3, 4, and
  // 1, 2, 4 when short; threes are added after the twos, hence the sort.
  if (!short_beat) {
    for (int p = 1; p <= 2 && 4 * p * denominator <= finest; p *= 2) steps.push_back(3 * p);
  }
  std::sort(steps.begin(), steps.end());
  return steps;
}

}  // namespace

RhythmGrid::RhythmGrid(const FingeredScore& score, int quantize) : division_(std::max(1, score.division)) {
  choose_divisions(score, quantize);
  build_measures(score);
}

void RhythmGrid::choose_divisions(const FingeredScore& score, int quantize) {
  if (quantize <= 0) {
    divisions_ = division_;
    return;
  }
  finest_ = power_of_two_at_most(quantize, 4, 64);
  // The nesting of these loops fixes the index that subdivisions() computes: four lists an
  // exponent, compound before short_beat. Exponents to 6 cover denominators to 64.
  for (int exponent = 0; exponent <= 6; ++exponent) {
    for (const bool compound : {false, true}) {
      for (const bool short_beat : {false, true}) {
        subdivisions_.push_back(beat_subdivisions(finest_, 1 << exponent, compound, short_beat));
      }
    }
  }
  // The fewest divisions in which every beat of every meter splits into
  // whole numbers of its steps.
  std::vector<MeterChange> meters = score.meter_map;
  // A default meter joins the test, so a score without a meter map has one to fit as well.
  meters.push_back({});
  // Makes the finest value three units long: 16 gives 12 units a quarter, and 4 * 12 / 16 = 3.
  // Doubling keeps it whole. With `finest` 8, 5/16 starts at 6, where 24 / 16 is not whole, and
  // settles at 12.
  divisions_ = 3 * finest_ / 4;
  for (int attempt = 0; attempt < 16; ++attempt) {
    bool fits = true;
    for (const MeterChange& meter : meters) {
      const int denominator = power_of_two_at_most(std::max(1, meter.denominator), 1, deepest_denominator);
      const bool compound = is_compound(meter.numerator, denominator);
      const long beat_times_denominator = 4L * divisions_ * (compound ? 3 : 1);
      if (beat_times_denominator % denominator != 0) {
        fits = false;
        break;
      }
      const long beat = beat_times_denominator / denominator;
      // The lists for short beats hold nothing that these lack, so testing the full ones is
      // enough.
      for (const int steps : beat_subdivisions(finest_, denominator, compound, false)) fits = fits && beat % steps == 0;
    }
    if (fits) break;
    divisions_ *= 2;
  }
}

void RhythmGrid::build_measures(const FingeredScore& score) {
  const Tick finest_ticks = quantized() ? std::max<Tick>(1, Tick{4} * division_ / finest_) : 1;
  Tick end_tick = 0;
  for (const FingeredPart& part : score.parts) {
    for (const FingeredNote& note : part.notes) {
      // A note counts for at least one finest value, so one without length still gets room before
      // the end.
      end_tick = std::max(end_tick, clamp_tick(clamp_tick(note.onset) + std::max(finest_ticks, note.duration)));
    }
  }
  const Tick step = quantized() ? Tick{4} * divisions_ / finest_ : 1;
  // To the nearest multiple of `step`: with a step of 3, 1 unit goes to 0 and 2 units go to 3.
  const auto snapped = [&](Tick tick) { return (units_of_tick(clamp_tick(tick)) + step / 2) / step * step; };
  const std::vector<Measure> measures = measures_until(score.meter_map, division_, end_tick, measure_limit);
  for (std::size_t i = 0; i < measures.size(); ++i) {
    const int numerator = std::max(1, measures[i].numerator);
    const int denominator = power_of_two_at_most(std::max(1, measures[i].denominator), 1, deepest_denominator);
    const Tick nominal = std::max<Tick>(step, Tick{4} * divisions_ * numerator / denominator / step * step);
    const Tick start = snapped(measures[i].start);
    // A measure ends where the next one starts, which leaves no gaps; the last stretches to the
    // end of the notes if its meter is too short.
    const Tick stop =
        i + 1 < measures.size() ? snapped(measures[i + 1].start) : std::max(start + nominal, snapped(end_tick));
    // A measure that rounds to nothing is dropped, so indices into `measures_` can differ from
    // those of `measures`.
    if (stop <= start) continue;
    GridMeasure measure{start,     stop - start, clamp_tick(measures[i].start),      1,
                        numerator, denominator,  is_compound(numerator, denominator)};
    const Tick whole = Tick{4} * divisions_;
    const Tick beat_whole = whole * (measure.compound ? 3 : 1);
    // With 12 divisions, 6/8 has a beat of 144 / 8 = 18 units. If the dotted beat isn't whole, the
    // plain one serves, and failing that the entire measure; both give up `compound`.
    if (beat_whole % denominator == 0) {
      measure.beat = beat_whole / denominator;
    } else if (whole % denominator == 0) {
      measure.beat = whole / denominator;
      measure.compound = false;
    } else {
      measure.beat = measure.length;
      measure.compound = false;
    }
    measure.held_numerator = numerator;
    measure.held_denominator = denominator;
    // A measure cut short or stretched gets a signature for its real length, from its own
    // denominator upwards: 30 units of a 4/4 with 48 to the whole fail at 4, then give 240 / 48 =
    // 5, so 5/8. If none fits, the nominal one stays.
    if (measure.length != Tick{4} * divisions_ * numerator / denominator) {
      for (Tick held = denominator; held <= 1024; held *= 2) {
        if (measure.length * held % whole != 0) continue;
        if (measure.length * held / whole > 1 << 20) break;
        measure.held_numerator = static_cast<int>(measure.length * held / whole);
        measure.held_denominator = static_cast<int>(held);
        break;
      }
    }
    measures_.push_back(measure);
  }
  // Lookups index `measures_` without checking, so there must be at least one.
  if (measures_.empty()) measures_.push_back({0, 4 * Tick{divisions_}, 0, Tick{divisions_}, 4, 4, false, 4, 4});
}

Tick RhythmGrid::units_of_tick(Tick tick) const {
  const Tick whole = tick / division_;
  const Tick rest = tick % division_;
  // Taking whole quarters apart keeps the product small, and only the rest is rounded. From 480 to
  // 12 a quarter, tick 500 is 12 + (240 + 240) / 480 = 13.
  return whole * divisions_ + (rest * divisions_ + division_ / 2) / division_;
}

std::size_t RhythmGrid::measure_at(Tick position) const {
  const auto after = std::upper_bound(measures_.begin(), measures_.end(), position,
                                      [](Tick p, const GridMeasure& m) { return p < m.start; });
  return after == measures_.begin() ? 0 : static_cast<std::size_t>(after - measures_.begin()) - 1;
}

std::size_t RhythmGrid::measure_at_tick(Tick tick) const {
  // Compares the unrounded starts, so a tick belongs to the measure the score puts it in, even
  // where rounding moved the bar line.
  const auto after = std::upper_bound(measures_.begin(), measures_.end(), tick,
                                      [](Tick t, const GridMeasure& m) { return t < m.start_tick; });
  return after == measures_.begin() ? 0 : static_cast<std::size_t>(after - measures_.begin()) - 1;
}

namespace {

// The last of `measures` whose `start` is at most `at` (0 when none is), from `near`, the answer for
// a little before.
template <typename Start>
std::size_t last_starting_by(const std::vector<GridMeasure>& measures, Tick at, std::size_t near, Start start) {
  // Relies on rising starts, so that those at most `at` come first; the count of them, less one,
  // is the answer.
  const std::size_t after = first_not_before(measures.size(), near < measures.size() ? near + 1 : measures.size(),
                                             [&](std::size_t m) { return start(measures[m]) <= at; });
  return after == 0 ? 0 : after - 1;
}

}  // namespace

std::size_t RhythmGrid::measure_at(Tick position, std::size_t near) const {
  return last_starting_by(measures_, position, near, [](const GridMeasure& m) { return m.start; });
}

std::size_t RhythmGrid::measure_at_tick(Tick tick, std::size_t near) const {
  return last_starting_by(measures_, tick, near, [](const GridMeasure& m) { return m.start_tick; });
}

double RhythmGrid::offset_of_tick(const GridMeasure& measure, Tick tick) const {
  // Negative for a tick before the measure; position() raises that to 0.
  const Tick relative = clamp_tick(tick) - measure.start_tick;
  return static_cast<double>(relative) * divisions_ / division_;
}

Tick RhythmGrid::position(Tick tick) const {
  // An index past the end means no earlier answer to search from.
  std::size_t near = measures_.size();
  return position(tick, near);
}

Tick RhythmGrid::position(Tick tick, std::size_t& near) const {
  tick = clamp_tick(tick);
  if (!quantized()) return std::min(tick, end());
  near = measure_at_tick(tick, near);
  const GridMeasure& measure = measures_[near];
  const Tick step = Tick{4} * divisions_ / finest_;
  const double offset = std::max(0.0, offset_of_tick(measure, tick));
  // Rounds from the measure's start, not from zero. With 480 ticks and 12 units a quarter and a
  // step of 3, tick 430 of the first measure is 10.75 units and goes to 12. The limit below keeps
  // a late note from passing its bar line.
  const Tick snapped = static_cast<Tick>(std::llround(offset / static_cast<double>(step))) * step;
  return std::min(measure.start + std::min(snapped, measure.length), end());
}

const std::vector<int>& RhythmGrid::subdivisions(const GridMeasure& measure, bool short_beat) const {
  static const std::vector<int> whole_beat = {1};
  if (!quantized()) return whole_beat;
  // Mirrors the loops in choose_divisions(): a 6/8 measure reads 3 * 4 + 2 = 14, or 15 for a short
  // beat.
  const std::size_t index = static_cast<std::size_t>(exponent_of(measure.denominator)) * 4 +
                            (measure.compound ? 2 : 0) + (short_beat ? 1 : 0);
  return index < subdivisions_.size() ? subdivisions_[index] : whole_beat;
}

}  // namespace fretwright::score
