#include "chord_naming.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <numeric>

#include "chords.h"
#include "measures.h"

namespace fretwright::score {
namespace {

struct KindShape {
  ChordKind kind;
  std::array<int, 4> intervals;  // above the root; -1 past the last
  unsigned required;             // bits of `intervals` that must sound
};

// Seventh chords may leave out their fifth.
constexpr std::array<KindShape, 10> shapes = {{
    {ChordKind::major, {0, 4, 7, -1}, 0b111},
    {ChordKind::minor, {0, 3, 7, -1}, 0b111},
    {ChordKind::dominant, {0, 4, 7, 10}, 0b1011},
    {ChordKind::major_seventh, {0, 4, 7, 11}, 0b1011},
    {ChordKind::minor_seventh, {0, 3, 7, 10}, 0b1011},
    {ChordKind::diminished, {0, 3, 6, -1}, 0b111},
    {ChordKind::half_diminished, {0, 3, 6, 10}, 0b1111},
    {ChordKind::diminished_seventh, {0, 3, 6, 9}, 0b1111},
    {ChordKind::augmented, {0, 4, 8, -1}, 0b111},
    {ChordKind::suspended_fourth, {0, 5, 7, -1}, 0b111},
}};

// The share of a beat's weight that notes outside the chord may hold.
constexpr double passing_share = 0.2;

unsigned pitch_classes_of(int root, const KindShape& shape) {
  unsigned bits = 0;
  for (int interval : shape.intervals) {
    if (interval >= 0) bits |= 1u << ((root + interval) % 12);
  }
  return bits;
}

const KindShape& shape_of(ChordKind kind) {
  for (const KindShape& shape : shapes) {
    if (shape.kind == kind) return shape;
  }
  return shapes.front();
}

Tick end_of(const FingeredNote& note) {
  if (note.duration <= 0) return note.onset;
  if (note.onset > std::numeric_limits<Tick>::max() - note.duration) return std::numeric_limits<Tick>::max();
  return note.onset + note.duration;
}

Tick beat_length(const Measure& measure, int division) {
  const int denominator = std::max(1, measure.denominator);
  const bool compound = measure.numerator % 3 == 0 && measure.numerator > 3 && denominator >= 8;
  return std::max<Tick>(1, Tick{4} * division * (compound ? 3 : 1) / denominator);
}

struct Choice {
  bool found = false;
  int root = 0;
  ChordKind kind = ChordKind::major;
};

// The chord of one beat's weights by pitch class; `bass` is the lowest pitch class sounding.
Choice choose_chord(const std::array<double, 12>& weight, int bass, const Choice& current) {
  const double total = std::accumulate(weight.begin(), weight.end(), 0.0);
  Choice best;
  double best_score = 0;
  if (total <= 0) return best;
  for (int root = 0; root < 12; ++root) {
    for (const KindShape& shape : shapes) {
      bool complete = true;
      double covered = 0;
      for (std::size_t i = 0; i < shape.intervals.size(); ++i) {
        if (shape.intervals[i] < 0) continue;
        const double w = weight[static_cast<std::size_t>((root + shape.intervals[i]) % 12)];
        covered += w;
        if ((shape.required >> i & 1u) != 0 && w <= 0) complete = false;
      }
      const double passing = total - covered;
      // The chord named before holds while its tones hold the beat, even some of them.
      if (current.found && current.root == root && current.kind == shape.kind && passing <= passing_share * total) {
        return current;
      }
      if (!complete || passing > passing_share * total) continue;
      // The root counts twice, and more where it is the bass: A-C#-E with a
      // passing F# stays A, not F#m7.
      double score = covered + weight[static_cast<std::size_t>(root)] - 2 * passing;
      if (bass == root) score += 0.2 * total;
      // A seventh chord needs a seventh that sounds for some of the beat, not a passing one.
      if (shape.intervals[3] >= 0) score -= 0.25 * total;
      if (!best.found || score > best_score) {
        best = {true, root, shape.kind};
        best_score = score;
      }
    }
  }
  return best;
}

}  // namespace

std::vector<ChordLabel> name_chords(const FingeredPart& part, const std::vector<MeterChange>& meter_map,
                                    int division, const std::vector<KeyChange>& key_map) {
  const std::vector<FingeredNote>& notes = part.notes;
  std::vector<ChordLabel> labels;
  if (notes.empty()) return labels;
  division = std::max(1, division);
  std::vector<std::size_t> order(notes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return notes[a].onset < notes[b].onset; });
  Tick end = 1;
  for (const FingeredNote& note : notes) end = std::max(end, end_of(note));
  const std::vector<Measure> measures = measures_until(meter_map, division, end);

  // Until when each pitch sounds, from notes of earlier beats.
  std::array<Tick, 128> sounding_until{};
  sounding_until.fill(std::numeric_limits<Tick>::min());
  Choice current;
  std::size_t measure = 0;
  for (std::size_t k = 0; k < order.size();) {
    const Tick onset = notes[order[k]].onset;
    while (measure + 1 < measures.size() && measures[measure + 1].start <= onset) ++measure;
    const Measure& m = measures[measure];
    const Tick beat = beat_length(m, division);
    const Tick from = onset < m.start ? onset : m.start + (onset - m.start) / beat * beat;
    Tick to = from > std::numeric_limits<Tick>::max() - beat ? std::numeric_limits<Tick>::max() : from + beat;
    if (measure + 1 < measures.size()) to = std::min(to, measures[measure + 1].start);

    constexpr Tick never = std::numeric_limits<Tick>::max();
    const Tick measure_end = measure + 1 < measures.size() ? measures[measure + 1].start : never;
    std::size_t beat_end = k;
    while (beat_end < order.size() && notes[order[beat_end]].onset < to) ++beat_end;

    // The bass: the lowest note sounding at the beat or starting in it, and how long it lasts.
    int lowest = 128;
    Tick bass_end = to;
    const auto consider_bass = [&](int pitch, Tick until) {
      if (pitch < lowest) bass_end = until;
      if (pitch <= lowest) bass_end = std::max(bass_end, until);
      lowest = std::min(lowest, pitch);
    };
    for (int pitch = 0; pitch < 128; ++pitch) {
      const Tick sounds_to = sounding_until[static_cast<std::size_t>(pitch)];
      if (sounds_to > from) consider_bass(pitch, sounds_to);
    }
    for (std::size_t n = k; n < beat_end; ++n) {
      const FingeredNote& note = notes[order[n]];
      if (note.pitch <= 127 && end_of(note) > note.onset) consider_bass(note.pitch, end_of(note));
    }
    // The harmony of a beat lasts as long as its bass, within the measure and four beats.
    const Tick longest = from > never - 4 * beat ? never : from + 4 * beat;
    const Tick until = std::max(to, std::min({bass_end, measure_end, longest}));

    const auto weigh = [&](Tick window_end) {
      std::array<double, 12> weight{};
      for (int pitch = 0; pitch < 128; ++pitch) {
        const Tick sounds_to = sounding_until[static_cast<std::size_t>(pitch)];
        if (sounds_to <= from) continue;
        weight[static_cast<std::size_t>(pitch % 12)] += static_cast<double>(std::min(sounds_to, window_end) - from);
      }
      for (std::size_t n = k; n < order.size() && notes[order[n]].onset < window_end; ++n) {
        const FingeredNote& note = notes[order[n]];
        const Tick note_end = end_of(note);
        if (note_end <= note.onset || note.pitch > 127) continue;
        weight[note.pitch % 12] += static_cast<double>(std::min(note_end, window_end) - note.onset);
      }
      return weight;
    };
    const int bass = lowest < 128 ? lowest % 12 : -1;
    Choice choice = choose_chord(weigh(until), bass, current);
    // Over a pedal the chords above it change by the beat.
    if (!choice.found && until > to) choice = choose_chord(weigh(to), bass, current);
    for (std::size_t n = k; n < beat_end; ++n) {
      const FingeredNote& note = notes[order[n]];
      if (note.pitch > 127) continue;
      Tick& sounds_to = sounding_until[note.pitch];
      sounds_to = std::max(sounds_to, end_of(note));
    }
    k = beat_end;

    if (!choice.found || (current.found && choice.root == current.root && choice.kind == current.kind)) continue;
    current = choice;
    ChordLabel label;
    label.onset = from;
    label.root = choice.root;
    label.kind = choice.kind;
    label.spelling = spell_pitch_class(choice.root, key_at(key_map, from));
    labels.push_back(label);
  }
  return labels;
}

std::string_view chord_kind_suffix(ChordKind kind) {
  switch (kind) {
    case ChordKind::major: return "";
    case ChordKind::minor: return "m";
    case ChordKind::dominant: return "7";
    case ChordKind::major_seventh: return "maj7";
    case ChordKind::minor_seventh: return "m7";
    case ChordKind::diminished: return "dim";
    case ChordKind::half_diminished: return "m7b5";
    case ChordKind::diminished_seventh: return "dim7";
    case ChordKind::augmented: return "aug";
    case ChordKind::suspended_fourth: return "sus4";
  }
  return "";
}

std::string_view chord_kind_value(ChordKind kind) {
  switch (kind) {
    case ChordKind::major: return "major";
    case ChordKind::minor: return "minor";
    case ChordKind::dominant: return "dominant";
    case ChordKind::major_seventh: return "major-seventh";
    case ChordKind::minor_seventh: return "minor-seventh";
    case ChordKind::diminished: return "diminished";
    case ChordKind::half_diminished: return "half-diminished";
    case ChordKind::diminished_seventh: return "diminished-seventh";
    case ChordKind::augmented: return "augmented";
    case ChordKind::suspended_fourth: return "suspended-fourth";
  }
  return "major";
}

std::string chord_display_name(const ChordLabel& label) {
  return spelling_text(label.spelling) + std::string(chord_kind_suffix(label.kind));
}

int chord_frame(const ChordLabel& label) {
  static constexpr std::array<int, 6> open = {64, 59, 55, 50, 45, 40};  // string 1 first
  const unsigned wanted = pitch_classes_of(label.root, shape_of(label.kind));
  for (int chord = 0; chord < chord_count; ++chord) {
    unsigned bits = 0;
    int lowest = -1;
    for (std::size_t string = 0; string < open.size(); ++string) {
      const int fret = chord_fingerings[chord][string];
      if (fret < 0) continue;
      bits |= 1u << ((open[string] + fret) % 12);
      lowest = (open[string] + fret) % 12;
    }
    if (bits == wanted && lowest == label.root) return chord;
  }
  return -1;
}

}  // namespace fretwright::score
