#pragma once
// The hard limits on a chord's fingering and the cost terms the optimal
// search weighs. The weights were set on a collection of guitar pieces so
// that the search beats the baselines on travel, shifts and height at once.
#include <bit>
#include <cstdint>
#include <cstdlib>

namespace fretwright::score::fingering {

// Hand travel: each fret the hand position (the lowest fretted fret) moves.
constexpr double travel_per_fret = 2.0;
// A shift (a move of more than shift_frets) costs this much on top: a jump
// of the whole hand is far harder than sliding a finger a fret or two.
constexpr int shift_frets = 3;
constexpr double shift_penalty = 6.0;
// Fret height: each fretted note costs this per fret above the nut; high
// positions are harder to reach and to hear in tune.
constexpr double height_per_fret = 0.1;
// Stretch: each fret between the lowest and highest fretted note of a chord.
constexpr double stretch_per_fret = 0.3;
// A barre (one finger holding several strings) is harder than single fingers.
constexpr double barre_penalty = 0.5;
// String crossings: the change of the mean string index from chord to chord.
constexpr double crossing_per_string = 0.1;
// A note that cuts short a note still sounding on its string.
constexpr double cut_penalty = 0.5;
// A chord breaking a hard limit; far above everything else, so that a chord
// that can be fingered within the limits always is.
constexpr double violation_penalty = 10000.0;

constexpr int max_fingers = 4;

// How hard a move is given the time for it: full weight up to an eighth
// note, less the longer the previous chord (a quarter: 0.89, a half: 0.73),
// and a fifth less when the hand is free over a rest.
inline double time_factor(std::int64_t gap_ticks, int division, bool rest) {
  const double quarters = division > 0 ? static_cast<double>(gap_ticks) / division : 1.0;
  double factor = quarters <= 0.5 ? 1.0 : 1.0 / (1.0 + (quarters - 0.5) * 0.25);
  if (factor < 0.2) factor = 0.2;
  return rest ? factor * 0.8 : factor;
}

// Facts of one chord's fingering that its costs and limits need.
struct ChordShape {
  double static_cost = 0;     // height, stretch, barre, violations
  float centroid = 0;         // mean string index
  std::uint8_t used = 0;      // bit per string index (0 = highest)
  std::uint8_t sustain = 0;   // strings whose note sounds on into the next chord
  std::int8_t min_fret = -1;  // lowest fretted fret; -1 when every note is open
  bool violation = false;
};

// Cost of going from a chord of mean string `from_centroid` whose notes on
// the strings `from_sustain` still sound (hand at `position`, -1 for not yet
// placed) to `to`, `factor` from time_factor.
inline double transition_cost(double from_centroid, std::uint32_t from_sustain, int position, const ChordShape& to,
                              double factor) {
  double cost = crossing_per_string * (from_centroid > to.centroid ? from_centroid - to.centroid
                                                                   : to.centroid - from_centroid);
  if (const std::uint32_t cut = from_sustain & to.used; cut != 0) cost += cut_penalty * std::popcount(cut);
  if (to.min_fret >= 0 && position >= 0) {
    const int distance = std::abs(to.min_fret - position);
    cost += travel_per_fret * distance * factor;
    if (distance > shift_frets) cost += shift_penalty * factor;
  }
  return cost;
}

inline double transition_cost(const ChordShape& from, int position, const ChordShape& to, double factor) {
  return transition_cost(from.centroid, from.sustain, position, to, factor);
}

// Strings and frets of a chord's notes -> its shape. `sounds_on[i]` tells
// whether note i still sounds at the next chord.
template <typename SoundsOn>
ChordShape shape_of(const std::int8_t* strings, const std::int8_t* frets, int count, int span,
                    const SoundsOn& sounds_on) {
  ChordShape shape;
  int max_fret = -1;
  int fretted = 0;
  int height = 0;
  int string_sum = 0;
  bool collision = false;
  for (int i = 0; i < count; ++i) {
    const auto bit = static_cast<std::uint8_t>(1u << strings[i]);
    if (shape.used & bit) collision = true;
    shape.used = static_cast<std::uint8_t>(shape.used | bit);
    if (sounds_on(i)) shape.sustain = static_cast<std::uint8_t>(shape.sustain | bit);
    string_sum += strings[i];
    if (frets[i] > 0) {
      ++fretted;
      height += frets[i];
      if (shape.min_fret < 0 || frets[i] < shape.min_fret) shape.min_fret = frets[i];
      if (frets[i] > max_fret) max_fret = frets[i];
    }
  }
  shape.centroid = count > 0 ? static_cast<float>(string_sum) / static_cast<float>(count) : 0.0f;
  int fingers = fretted;
  bool barre = false;
  if (fretted > 1) {
    // Notes at the lowest fret can share one finger laid across the strings
    // between them, unless an open string sounds under that finger.
    int at_min = 0;
    int low_string = 99;
    int high_string = -1;
    for (int i = 0; i < count; ++i) {
      if (frets[i] != shape.min_fret) continue;
      ++at_min;
      if (strings[i] < low_string) low_string = strings[i];
      if (strings[i] > high_string) high_string = strings[i];
    }
    if (at_min > 1) {
      bool open_inside = false;
      for (int i = 0; i < count; ++i)
        if (frets[i] == 0 && strings[i] > low_string && strings[i] < high_string) open_inside = true;
      if (!open_inside && fretted > max_fingers) {
        fingers = fretted - at_min + 1;
        barre = true;
      }
    }
  }
  const bool too_wide = fretted > 1 && max_fret - shape.min_fret > span;
  shape.violation = collision || too_wide || fingers > max_fingers;
  shape.static_cost = height_per_fret * height;
  if (fretted > 1) shape.static_cost += stretch_per_fret * (max_fret - shape.min_fret);
  if (barre) shape.static_cost += barre_penalty;
  if (shape.violation) shape.static_cost += violation_penalty;
  return shape;
}

}  // namespace fretwright::score::fingering
