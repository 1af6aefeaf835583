#include "score/formats/chord_naming.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>

#include "midi/chord_table.h"
#include "score/measures.h"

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

static_assert(std::all_of(shapes.begin(), shapes.end(),
                          [](const KindShape& shape) { return shape.intervals[0] == 0 && (shape.required & 1u) != 0; }),
              "every shape requires its root");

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
  unsigned tones = 0;  // its pitch classes
};

struct Candidate {
  int root = 0;
  const KindShape* shape = nullptr;
  unsigned tones = 0;     // pitch classes of the chord
  unsigned required = 0;  // those that must sound
};

std::array<Candidate, 12 * shapes.size()> all_candidates() {
  std::array<Candidate, 12 * shapes.size()> candidates{};
  std::size_t next = 0;
  for (int root = 0; root < 12; ++root) {
    for (const KindShape& shape : shapes) {
      Candidate& c = candidates[next++];
      c.root = root;
      c.shape = &shape;
      c.tones = pitch_classes_of(root, shape);
      for (std::size_t i = 0; i < shape.intervals.size(); ++i) {
        if (shape.intervals[i] < 0 || (shape.required >> i & 1u) == 0) continue;
        c.required |= 1u << ((root + shape.intervals[i]) % 12);
      }
    }
  }
  return candidates;
}

// The sum of the weights of `tones`, lowest pitch class first.
double weight_of(const std::array<double, 12>& weight, unsigned tones) {
  double sum = 0;
  for (tones &= 0xFFFu; tones != 0; tones &= tones - 1)
    sum += weight[static_cast<std::size_t>(std::countr_zero(tones))];
  return sum;
}

// The chord of one beat's weights by pitch class; `bass` is the lowest pitch class sounding.
Choice choose_chord(const std::array<double, 12>& weight, int bass, const Choice& current) {
  static const std::array<Candidate, 12 * shapes.size()> candidates = all_candidates();
  const double total = std::accumulate(weight.begin(), weight.end(), 0.0);
  if (total <= 0) return {};
  // The chord named before holds while its tones hold the beat, even some of them.
  if (current.found && total - weight_of(weight, current.tones) <= passing_share * total) {
    return current;
  }
  unsigned sounding = 0;
  for (std::size_t pc = 0; pc < 12; ++pc) {
    if (weight[pc] > 0) sounding |= 1u << pc;
  }
  Choice best;
  double best_score = 0;
  // Every shape holds its root: only the candidates on a sounding root, in their order.
  for (unsigned roots = sounding; roots != 0; roots &= roots - 1) {
    const auto first = static_cast<std::size_t>(std::countr_zero(roots)) * shapes.size();
    for (std::size_t i = first; i < first + shapes.size(); ++i) {
      const Candidate& c = candidates[i];
      if ((c.required & ~sounding) != 0) continue;
      const double covered = weight_of(weight, c.tones);
      const double passing = total - covered;
      if (passing > passing_share * total) continue;
      // The root counts twice, and more where it is the bass: A-C#-E with a
      // passing F# stays A, not F#m7.
      double score = covered + weight[static_cast<std::size_t>(c.root)] - 2 * passing;
      if (bass == c.root) score += 0.2 * total;
      // A seventh chord needs a seventh that sounds for some of the beat, not a passing one.
      if (c.shape->intervals[3] >= 0) score -= 0.25 * total;
      if (!best.found || score > best_score) {
        best = {true, c.root, c.shape->kind, c.tones};
        best_score = score;
      }
    }
  }
  return best;
}

// Walks the part beat by beat; see name_chords.
class BeatHarmony {
 public:
  BeatHarmony(const FingeredPart& part, const std::vector<MeterChange>& meter_map, int division)
      : notes_(part.notes),
        meter_map_(meter_map),
        division_(std::max(1, division)),
        meters_in_order_(std::is_sorted(meter_map.begin(), meter_map.end(),
                                        [](const MeterChange& a, const MeterChange& b) { return a.tick < b.tick; })),
        order_(notes_.size()) {
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    const auto by_onset = [&](std::size_t a, std::size_t b) { return notes_[a].onset < notes_[b].onset; };
    if (!std::is_sorted(order_.begin(), order_.end(), by_onset))
      std::stable_sort(order_.begin(), order_.end(), by_onset);
    sounding_until_.fill(std::numeric_limits<Tick>::min());
  }

  // The next beat where a note starts: false past the last. Sets `from` to its start.
  bool next(Choice& current, Tick& from) {
    if (next_ >= order_.size()) return false;
    from = find_beat(notes_[order_[next_]].onset);
    std::size_t beat_end = next_;
    while (beat_end < order_.size() && notes_[order_[beat_end]].onset < to_) ++beat_end;
    std::erase_if(sounding_, [&](std::uint8_t pitch) { return sounding_until_[pitch] <= from_; });
    const Tick until = harmony_end(beat_end);
    const int bass = lowest_ < 128 ? lowest_ % 12 : -1;
    Choice choice = choose_chord(weigh(until), bass, current);
    // Over a pedal the chords above it change by the beat.
    if (!choice.found && until > to_) choice = choose_chord(weigh(to_), bass, current);
    for (; next_ < beat_end; ++next_) {
      const FingeredNote& note = notes_[order_[next_]];
      if (note.pitch > 127) continue;
      Tick& sounds_to = sounding_until_[note.pitch];
      if (sounds_to <= from_) sounding_.push_back(note.pitch);
      sounds_to = std::max(sounds_to, end_of(note));
    }
    current = choice;
    return true;
  }

 private:
  static constexpr Tick never = std::numeric_limits<Tick>::max();

  Tick find_beat(Tick onset) {
    // Beats come in order: the measure of the beat before holds most of them too.
    if (!meters_in_order_ || measure_end_ <= measure_start_ || onset < measure_start_ || onset >= measure_end_) {
      const Measure m = measure_at(meter_map_, division_, onset);
      beat_ = beat_length(m, division_);
      measure_start_ = m.start;
      measure_end_ = m.start > never - m.length ? never : m.start + m.length;
      // A meter change cuts the measure short.
      const auto change = std::upper_bound(meter_map_.begin(), meter_map_.end(), m.start,
                                           [](Tick t, const MeterChange& c) { return t < c.tick; });
      if (change != meter_map_.end()) measure_end_ = std::min(measure_end_, change->tick);
    }
    from_ = onset < measure_start_ ? onset : measure_start_ + (onset - measure_start_) / beat_ * beat_;
    to_ = std::min(from_ > never - beat_ ? never : from_ + beat_, measure_end_);
    return from_;
  }

  // The bass is the lowest note sounding at the beat or starting in it; the
  // harmony lasts as long as it does, within the measure and four beats.
  Tick harmony_end(std::size_t beat_end) {
    lowest_ = 128;
    Tick bass_end = to_;
    const auto consider = [&](int pitch, Tick until) {
      if (pitch < lowest_) bass_end = until;
      if (pitch <= lowest_) bass_end = std::max(bass_end, until);
      lowest_ = std::min(lowest_, pitch);
    };
    for (const std::uint8_t pitch : sounding_) consider(pitch, sounding_until_[pitch]);
    for (std::size_t n = next_; n < beat_end; ++n) {
      const FingeredNote& note = notes_[order_[n]];
      if (note.pitch <= 127 && end_of(note) > note.onset) consider(note.pitch, end_of(note));
    }
    const Tick longest = from_ > never - 4 * beat_ ? never : from_ + 4 * beat_;
    return std::max(to_, std::min({bass_end, measure_end_, longest}));
  }

  // Weights by pitch class of what sounds from the beat's start to `end`.
  std::array<double, 12> weigh(Tick end) const {
    std::array<double, 12> weight{};
    for (const std::uint8_t pitch : sounding_) {
      weight[pitch % 12] += static_cast<double>(std::min(sounding_until_[pitch], end) - from_);
    }
    for (std::size_t n = next_; n < order_.size() && notes_[order_[n]].onset < end; ++n) {
      const FingeredNote& note = notes_[order_[n]];
      const Tick note_end = end_of(note);
      if (note_end <= note.onset || note.pitch > 127) continue;
      weight[note.pitch % 12] += static_cast<double>(std::min(note_end, end) - note.onset);
    }
    return weight;
  }

  const std::vector<FingeredNote>& notes_;
  const std::vector<MeterChange>& meter_map_;
  int division_;
  bool meters_in_order_;
  std::vector<std::size_t> order_;  // by onset
  std::size_t next_ = 0;            // the first note of the next beat, in `order_`
  Tick beat_ = 1;
  Tick from_ = 0;
  Tick to_ = 0;
  Tick measure_start_ = 0;  // of the measure of the last beat, which ends at `measure_end_`
  Tick measure_end_ = 0;
  int lowest_ = 128;
  // Until when each pitch sounds from notes of earlier beats, and the pitches still sounding.
  std::array<Tick, 128> sounding_until_{};
  std::vector<std::uint8_t> sounding_;
};

}  // namespace

std::vector<ChordLabel> name_chords(const FingeredPart& part, const std::vector<MeterChange>& meter_map, int division,
                                    const std::vector<KeyChange>& key_map) {
  std::vector<ChordLabel> labels;
  if (part.notes.empty()) return labels;
  BeatHarmony harmony(part, meter_map, division);
  Choice current;
  Tick from = 0;
  // key_at(key_map, from), walked forward as the beats come in order.
  std::size_t next_key = 0;
  KeyChange key;
  Tick key_tick = std::numeric_limits<Tick>::min();
  for (Choice named = current; harmony.next(named, from); named = current) {
    if (!named.found || (current.found && named.root == current.root && named.kind == current.kind)) continue;
    current = named;
    ChordLabel label;
    label.onset = from;
    label.root = named.root;
    label.kind = named.kind;
    if (from < key_tick) {
      next_key = 0;
      key = KeyChange{};
    }
    key_tick = from;
    while (next_key < key_map.size() && key_map[next_key].tick <= from) key = key_map[next_key++];
    label.spelling = spell_pitch_class(named.root, key);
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

namespace {

int find_chord_frame(int root, ChordKind kind) {
  static constexpr std::array<int, 6> open = {64, 59, 55, 50, 45, 40};  // string 1 first
  const unsigned wanted = pitch_classes_of(root, shape_of(kind));
  for (int chord = 0; chord < midi::chord_count; ++chord) {
    unsigned bits = 0;
    int lowest = -1;
    for (std::size_t string = 0; string < open.size(); ++string) {
      const int fret = midi::chord_fingerings[chord][string];
      if (fret < 0) continue;
      bits |= 1u << ((open[string] + fret) % 12);
      lowest = (open[string] + fret) % 12;
    }
    if (bits == wanted && lowest == root) return chord;
  }
  return -1;
}

}  // namespace

int chord_frame(const ChordLabel& label) {
  // Looked up once for every root and kind.
  static const std::array<std::int16_t, 12 * shapes.size()> frames = [] {
    std::array<std::int16_t, 12 * shapes.size()> table{};
    for (int root = 0; root < 12; ++root) {
      for (std::size_t k = 0; k < shapes.size(); ++k) {
        table[static_cast<std::size_t>(root) * shapes.size() + k] =
            static_cast<std::int16_t>(find_chord_frame(root, shapes[k].kind));
      }
    }
    return table;
  }();
  if (label.root < 0 || label.root >= 12) return find_chord_frame(label.root, label.kind);
  for (std::size_t k = 0; k < shapes.size(); ++k) {
    if (shapes[k].kind == label.kind) return frames[static_cast<std::size_t>(label.root) * shapes.size() + k];
  }
  return find_chord_frame(label.root, label.kind);
}

}  // namespace fretwright::score
