#include "score/key_inference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace fretwright::score {
namespace {

// Key profiles (Temperley's, from a corpus of textbook excerpts), tonic first.
constexpr std::array<double, 12> major_profile = {0.748, 0.060, 0.488, 0.082, 0.670, 0.460,
                                                  0.096, 0.715, 0.104, 0.366, 0.057, 0.400};
constexpr std::array<double, 12> minor_profile = {0.712, 0.084, 0.474, 0.618, 0.049, 0.460,
                                                  0.105, 0.747, 0.404, 0.067, 0.133, 0.330};

constexpr int key_count = 24;           // major keys C..B, then minor keys C..B
constexpr int window = 4;               // measures either side that a measure's key hears
constexpr double change_penalty = 4.0;  // in correlation, summed over measures

// A key profile less its mean, and its summed squares: the same for every tonic.
struct CenteredProfile {
  std::array<double, 12> centered{};
  double squares = 0;
};

CenteredProfile centered(const std::array<double, 12>& profile) {
  double mean = 0;
  for (const double p : profile) mean += p;
  mean /= 12;
  CenteredProfile result;
  for (std::size_t i = 0; i < 12; ++i) {
    result.centered[i] = profile[i] - mean;
    result.squares += result.centered[i] * result.centered[i];
  }
  return result;
}

// The correlation of weights less their mean, given twice over (`less_mean[i]`
// and `less_mean[i + 12]` the same), with a profile on `tonic`.
double correlation(const std::array<double, 24>& less_mean, const CenteredProfile& profile, int tonic) {
  double cross = 0;
  double var_w = 0;
  for (int i = 0; i < 12; ++i) {
    const double w = less_mean[static_cast<std::size_t>(tonic + i)];
    const double p = profile.centered[static_cast<std::size_t>(i)];
    cross += w * p;
    var_w += w * w;
  }
  if (var_w <= 0 || profile.squares <= 0) return 0;
  return cross / std::sqrt(var_w * profile.squares);
}

// Fifths of a key signature: majors from D-flat to F-sharp, minors from
// E-flat to G-sharp.
// A key whose scale holds a note the part never plays is less likely than one
// that explains every note it hears: C major over G major for music without
// an F sharp. Paid each measure, for each such note.
constexpr double unheard_scale_note_penalty = 0.05;

// How many of the seven notes of `key`'s scale (its relative major's) never sound in `heard`.
int unheard_scale_notes(int key, const std::array<double, 12>& heard) {
  constexpr std::array<int, 7> major_scale = {0, 2, 4, 5, 7, 9, 11};
  const int major_tonic = key >= 12 ? (key % 12 + 3) % 12 : key;
  int unheard = 0;
  for (int step : major_scale) unheard += heard[static_cast<std::size_t>((major_tonic + step) % 12)] <= 0.0 ? 1 : 0;
  return unheard;
}

KeyChange key_of(int key) {
  const bool minor = key >= 12;
  const int tonic = key % 12;
  const int major_tonic = minor ? (tonic + 3) % 12 : tonic;
  int fifths = major_tonic * 7 % 12;
  const int highest = minor ? 5 : 6;
  if (fifths > highest) fifths -= 12;
  return {0, fifths, minor};
}

std::array<double, key_count> key_scores(const std::array<double, 12>& weights) {
  static const CenteredProfile major = centered(major_profile);
  static const CenteredProfile minor = centered(minor_profile);
  double mean_w = 0;
  for (const double w : weights) mean_w += w;
  mean_w /= 12;
  std::array<double, 24> less_mean{};
  for (std::size_t i = 0; i < less_mean.size(); ++i) less_mean[i] = weights[i % 12] - mean_w;
  std::array<double, key_count> scores{};
  for (int key = 0; key < key_count; ++key) {
    scores[static_cast<std::size_t>(key)] = correlation(less_mean, key < 12 ? major : minor, key % 12);
  }
  return scores;
}

}  // namespace

KeyEvidence::KeyEvidence(const std::vector<MeterChange>& meter_map, int division)
    : meter_map_(meter_map),
      division_(std::max(1, division)),
      meters_in_order_(std::is_sorted(meter_map.begin(), meter_map.end(),
                                      [](const MeterChange& a, const MeterChange& b) { return a.tick < b.tick; })) {}

void KeyEvidence::add(Tick onset, Tick duration, int pitch) {
  if (duration <= 0 || pitch < 0) return;
  const double quarters = std::min(static_cast<double>(duration) / division_, 4.0);
  const Tick tick = std::max<Tick>(onset, 0);
  if (last_ == nullptr || tick < from_ || tick >= to_) {
    const Measure measure = measure_at(meter_map_, division_, tick);
    last_ = &weights_[measure.start];
    // Ticks up to the measure's end, or the next meter change, are in it too.
    from_ = to_ = tick;
    if (meters_in_order_ && measure.start <= tick) {
      const auto change = std::upper_bound(meter_map_.begin(), meter_map_.end(), measure.start,
                                           [](Tick t, const MeterChange& c) { return t < c.tick; });
      from_ = measure.start;
      to_ = measure.start > std::numeric_limits<Tick>::max() - measure.length ? std::numeric_limits<Tick>::max()
                                                                              : measure.start + measure.length;
      if (change != meter_map_.end()) to_ = std::min(to_, change->tick);
    }
  }
  (*last_)[static_cast<std::size_t>(pitch % 12)] += quarters;
}

std::vector<KeyChange> KeyEvidence::keys() const {
  if (weights_.empty()) return {};
  const std::size_t count = weights_.size();
  std::vector<Tick> starts;
  starts.reserve(count);
  // Running sums make each measure's window one subtraction.
  std::vector<std::array<double, 12>> sums(count + 1);
  for (const auto& [start, weights] : weights_) {
    const std::size_t m = starts.size();
    starts.push_back(start);
    for (std::size_t pc = 0; pc < 12; ++pc) sums[m + 1][pc] = sums[m][pc] + weights[pc];
  }
  // Best path through the keys, measure by measure, each change paying the penalty.
  std::vector<std::array<std::uint8_t, key_count>> from(count);
  std::array<double, key_count> unheard{};
  for (std::size_t k = 0; k < key_count; ++k)
    unheard[k] = unheard_scale_note_penalty * unheard_scale_notes(static_cast<int>(k), sums[count]);
  std::array<double, key_count> total{};
  for (std::size_t m = 0; m < count; ++m) {
    const std::size_t first = m >= window ? m - window : 0;
    const std::size_t last = std::min(count, m + window + 1);
    std::array<double, 12> heard{};
    for (std::size_t pc = 0; pc < 12; ++pc) heard[pc] = sums[last][pc] - sums[first][pc];
    std::array<double, key_count> scores = key_scores(heard);
    for (std::size_t k = 0; k < key_count; ++k) scores[k] -= unheard[k];
    std::size_t best_before = 0;
    for (std::size_t k = 1; k < key_count; ++k) {
      if (total[k] > total[best_before]) best_before = k;
    }
    std::array<double, key_count> next{};
    for (std::size_t k = 0; k < key_count; ++k) {
      const bool change = m > 0 && total[best_before] - change_penalty > total[k];
      from[m][k] = static_cast<std::uint8_t>(change ? best_before : k);
      next[k] = (change ? total[best_before] - change_penalty : total[k]) + scores[k];
    }
    total = next;
  }
  std::size_t key = 0;
  for (std::size_t k = 1; k < key_count; ++k) {
    if (total[k] > total[key]) key = k;
  }
  std::vector<KeyChange> changes;
  for (std::size_t m = count; m-- > 0;) {
    const std::size_t before = from[m][key];
    if (m == 0 || before != key) {
      KeyChange change = key_of(static_cast<int>(key));
      change.tick = m == 0 ? 0 : starts[m];
      changes.push_back(change);
    }
    key = before;
  }
  std::reverse(changes.begin(), changes.end());
  // Between relative keys the signature stays: the section keeps its first
  // mode. Of two names of a key, a change takes the one nearer the key before
  // it (D-flat to G-flat, not to F-sharp).
  std::vector<KeyChange> signatures;
  for (KeyChange change : changes) {
    if (!signatures.empty()) {
      const int before = signatures.back().fifths;
      const int other = change.fifths > 0 ? change.fifths - 12 : change.fifths + 12;
      if (other >= -7 && other <= 7 && std::abs(other - before) < std::abs(change.fifths - before)) {
        change.fifths = other;
      }
      if (change.fifths == before) continue;
    }
    signatures.push_back(change);
  }
  return signatures;
}

KeyChange best_key(const std::array<double, 12>& weights) {
  const std::array<double, key_count> scores = key_scores(weights);
  const auto best = std::max_element(scores.begin(), scores.end());
  return key_of(static_cast<int>(best - scores.begin()));
}

}  // namespace fretwright::score
