#pragma once
// The hand the fingering models, its hard limits and the facts of a chord's
// fingering that the cost terms weigh (their weights: fingering_weights.h).
//
// The hand sits in a position: the index finger at fret p, fingers 1 to 4
// over frets p..p+3; p-1 and p+4 are reached with a stretch. Open strings
// are played without moving it. A change of position is what costs, scaled
// by the time there is for it. Notes still sounding are held: a held
// fretted note keeps its finger, so the span and the four fingers are
// checked against it as well as against the notes that start.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "score/fingering_grips.h"
#include "score/fingering_weights.h"

namespace fretwright::score::fingering {

constexpr int max_fingers = 4;
constexpr int position_frets = 4;  // frets under the four fingers without a stretch
// A chord breaking a hard limit; far above everything else, so that a chord
// that can be fingered within the limits always is.
constexpr double violation_penalty = 10000.0;
// A held note let go before its end because the next chord cannot be
// played with it: a violation of the notes as written, so it is taken only
// when nothing else is playable (kept below a chord's own violation).
constexpr double release_penalty = 1000.0;
// Notes at most this many semitones apart make a run (the string_run
// term), further apart a leap (string_leap).
constexpr int max_run_step = 2;
// Changes of the lowest fretted fret of more than this count as shifts in
// the playability report.
constexpr int shift_frets = 3;

// A note still sounding this little after the next chord starts overlaps it
// as legato playing does: it is not held. A thirty-second note.
inline std::int64_t legato_ticks(int division) { return division > 0 ? division / 8 : 60; }

// How much a move weighs given the time for it: full up to an eighth note,
// less the longer the previous chord (a quarter: 0.89, a half: 0.73), and a
// fifth less when the hand is free over a rest.
inline double time_factor(std::int64_t gap_ticks, int division, bool rest) {
  const double quarters = division > 0 ? static_cast<double>(gap_ticks) / division : 1.0;
  double factor = quarters <= 0.5 ? 1.0 : 1.0 / (1.0 + (quarters - 0.5) * 0.25);
  if (factor < 0.2) factor = 0.2;
  return rest ? factor * 0.8 : factor;
}

// Facts of one chord's fingering that its costs and limits need.
struct ChordShape {
  float centroid = 0;         // mean string index (0 = highest)
  std::uint8_t used = 0;      // bit per string index
  std::uint8_t top = 0;       // the string of the chord's highest note
  std::int8_t min_fret = -1;  // lowest fretted fret; -1 when every note is open
  std::int8_t max_fret = -1;
  std::uint8_t fingers = 0;      // fingers the fretted notes take (a barre counts one)
  std::uint8_t opens = 0;        // open notes
  std::uint8_t chord_opens = 0;  // open notes of a chord of two or more
  std::uint8_t gaps = 0;         // strings left out between the chord's lowest and highest
  std::int16_t fret_sum = 0;     // of the fretted notes
  bool barre = false;
  bool off_grip = false;   // three or more notes of a guitar, of no common grip
  bool crossed = false;    // a higher note on a lower string than a lower note
  bool dyad = false;       // two notes
  bool violation = false;  // two notes on a string, over the span or over four fingers
};

// Strings and frets of a chord's notes (the highest pitch first) -> its
// shape; `grips`: whether the common grips of a six-string guitar apply.
inline ChordShape shape_of(const std::int8_t* strings, const std::int8_t* frets, int count, int span, bool grips) {
  ChordShape shape;
  int fretted = 0;
  int string_sum = 0;
  bool collision = false;
  int distinct = 0;  // strings used
  for (int i = 0; i < count; ++i) {
    const auto bit = static_cast<std::uint8_t>(1u << strings[i]);
    if (shape.used & bit) collision = true;
    else ++distinct;
    shape.used = static_cast<std::uint8_t>(shape.used | bit);
    string_sum += strings[i];
    if (frets[i] > 0) {
      ++fretted;
      shape.fret_sum = static_cast<std::int16_t>(shape.fret_sum + frets[i]);
      if (shape.min_fret < 0 || frets[i] < shape.min_fret) shape.min_fret = frets[i];
      if (frets[i] > shape.max_fret) shape.max_fret = frets[i];
    } else {
      ++shape.opens;
    }
  }
  if (count >= 2) shape.chord_opens = shape.opens;
  shape.dyad = count == 2;
  shape.off_grip = grips && count >= 3 && !fits_common_grip(strings, frets, count);
  // The notes come highest first: their strings then run from high to low.
  for (int i = 1; i < count; ++i) shape.crossed = shape.crossed || strings[i] <= strings[i - 1];
  if (count > 0) shape.top = static_cast<std::uint8_t>(1u << strings[0]);
  if (shape.used != 0) {
    const auto used = static_cast<unsigned>(shape.used);
    const int across = std::bit_width(used) - std::countr_zero(used);
    shape.gaps = static_cast<std::uint8_t>(across - distinct);
  }
  shape.centroid = count > 0 ? static_cast<float>(string_sum) / static_cast<float>(count) : 0.0f;
  int fingers = fretted;
  if (fretted > max_fingers) {
    // Notes at the lowest fret can share one finger laid across the strings
    // between them, unless an open string sounds under that finger.
    int at_min = 0;
    int low_string = 99;
    int high_string = -1;
    for (int i = 0; i < count; ++i) {
      if (frets[i] != shape.min_fret) continue;
      ++at_min;
      low_string = std::min<int>(low_string, strings[i]);
      high_string = std::max<int>(high_string, strings[i]);
    }
    bool open_inside = false;
    for (int i = 0; i < count; ++i)
      if (frets[i] == 0 && strings[i] > low_string && strings[i] < high_string) open_inside = true;
    if (at_min > 1 && !open_inside) {
      fingers = fretted - at_min + 1;
      shape.barre = true;
    }
  }
  shape.fingers = static_cast<std::uint8_t>(fingers);
  const bool too_wide = fretted > 1 && shape.max_fret - shape.min_fret > span;
  shape.violation = collision || too_wide || fingers > max_fingers;
  return shape;
}

// The fingers a chord's fingering takes with the notes still held on the
// strings `held` (a bit per string, none of the chord's; `held_fret(s)`
// their frets): a barre at the lowest fret may serve several, but not
// across a held open string. Eight notes at most are looked at.
template <class HeldFret>
int fingers_with_held(const std::int8_t* strings, const std::int8_t* frets, int count, std::uint32_t held,
                      HeldFret&& held_fret, int span) {
  std::array<std::int8_t, 8> all_strings{};
  std::array<std::int8_t, 8> all_frets{};
  const int own = std::min(count, 8);
  std::copy_n(strings, own, all_strings.begin());
  std::copy_n(frets, own, all_frets.begin());
  int n = own;
  for (; held != 0 && n < 8; held &= held - 1, ++n) {
    const int s = std::countr_zero(held);
    all_strings[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(s);
    all_frets[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(held_fret(s));
  }
  return shape_of(all_strings.data(), all_frets.data(), n, span, false).fingers;
}

// What a chord costs by itself, whatever came before it.
inline double static_cost(const ChordShape& shape, const FingeringWeights& w) {
  double cost = w.fret * shape.fret_sum;
  if (shape.barre) cost += w.barre;
  if (shape.gaps != 0) cost += (shape.dyad ? w.dyad_gap : w.gap) * shape.gaps;
  if (shape.off_grip) cost += w.off_grip;
  if (shape.crossed) cost += w.crossed;
  if (shape.chord_opens != 0) cost += w.open_chord * shape.chord_opens;
  if (shape.violation) cost += violation_penalty;
  return cost;
}

// What being in a position costs, for every chord: its distance from the
// position the guitar is mostly played in.
inline double position_cost(int position, const FingeringWeights& w) {
  const double above = position > w.high_from ? position - w.high_from : 0.0;
  return w.position * std::abs(position - w.home) + w.high * above * above;
}

// Integer bounds by value: std::max and std::min return references, and
// the compiler then branches where the fingering's data would mispredict.
inline int at_least(int value, int bound) { return value < bound ? bound : value; }
inline int at_most(int value, int bound) { return bound < value ? bound : value; }

// Frets of the range low..high that lie outside the position's four.
inline int stretch_at(int position, int low, int high) {
  return at_least(position - low, 0) + at_least(high - (position + position_frets - 1), 0);
}

// The neck as the cost terms see it, worked out once: what being in each
// position costs, and distances in widths of the first fret (frets narrow
// towards the body, so a move or a stretch of as many frets is shorter the
// higher it lies). Positions and frets are below 128.
class Neck {
 public:
  explicit Neck(const FingeringWeights& w) {
    const double ratio = std::exp2(-w.narrowing / 12.0);
    double width = 1.0;
    for (std::size_t f = 0; f < size; ++f) {
      position_cost_[f] = position_cost(static_cast<int>(f), w);
      widths_[f] = width;  // of fret f + 1
      if (f + 1 < size) starts_[f + 1] = starts_[f] + width;
      width *= ratio;
    }
  }
  double cost_at(int position) const { return position_cost_[index(position)]; }
  // Of fret f (1: the first).
  double width(int fret) const { return widths_[index(fret - 1)]; }
  double distance(int from, int to) const { return std::fabs(starts_[index(to)] - starts_[index(from)]); }

 private:
  static constexpr std::size_t size = 128;
  static std::size_t index(int fret) { return static_cast<std::size_t>(fret) & (size - 1); }
  std::array<double, size> position_cost_{};
  std::array<double, size> widths_{};
  std::array<double, size> starts_{};
};

// The position a hand at `from` (0: not placed yet) takes for fretted notes
// low..high: the nearest that reaches them without a stretch, or with one
// when that costs less than moving; `cost` gets the move, the stretch and
// the position's height.
inline int next_position(int from, int low, int high, double factor, const FingeringWeights& w, const Neck& neck,
                         double& cost) {
  const int reach_low = at_least(high - (position_frets - 1), 1);
  // A placed hand that reaches the notes from where it is stays there: no
  // stretch and no move to add (the same as the costs below would give).
  if (from > 0 && reach_low <= from && from <= low) {
    cost = neck.cost_at(from);
    return from;
  }
  const int start = from > 0 ? from : low;
  const int plain = reach_low <= low ? at_most(at_least(start, reach_low), low) : low;
  const int stretched = at_most(at_least(start, at_least(high - position_frets, 1)), low + 1);
  const auto cost_at = [&](int position) {
    double c = neck.cost_at(position) + w.stretch * neck.width(position) * stretch_at(position, low, high);
    if (from > 0 && position != from) c += factor * (w.move * neck.distance(from, position) + w.shift);
    return c;
  };
  const double plain_cost = cost_at(plain);
  if (stretched == plain) {  // a hand that stays where it is, mostly
    cost = plain_cost;
    return plain;
  }
  const double stretched_cost = cost_at(stretched);
  if (stretched_cost < plain_cost) {
    cost = stretched_cost;
    return stretched;
  }
  cost = plain_cost;
  return plain;
}

// Bits set in each byte: std::popcount is a library call on an x86-64
// without the popcnt instruction, and the masks of strings have eight bits.
inline constexpr std::array<std::uint8_t, 256> byte_bit_counts = [] {
  std::array<std::uint8_t, 256> counts{};
  for (std::size_t i = 1; i < counts.size(); ++i) counts[i] = static_cast<std::uint8_t>(counts[i / 2] + (i & 1));
  return counts;
}();

inline int count_bits(std::uint32_t bits) {
  return byte_bit_counts[bits & 0xFFu] + (bits > 0xFFu ? std::popcount(bits >> 8) : 0);
}

}  // namespace fretwright::score::fingering
