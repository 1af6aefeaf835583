/*
 * Decides whether a part is a lead line and picks its weights accordingly. The pitch test takes a
 * single pass and comes first; onsets are counted only once it has passed.
 */
#include "score/fingering_style.h"

#include <algorithm>
#include <cstddef>

namespace fretwright::score {

namespace {

constexpr int middle_c = 60;

// Onsets and those of one note alone.
struct OnsetCounts {
  std::size_t onsets = 0;
  std::size_t single = 0;
};

template <class Onset>
OnsetCounts count_runs(std::size_t size, Onset&& onset) {
  OnsetCounts counts;
  for (std::size_t i = 0; i < size;) {
    // A run ends at the first different onset, so equal onsets must stand next to each other.
    std::size_t end = i + 1;
    while (end < size && onset(end) == onset(i)) ++end;
    ++counts.onsets;
    counts.single += end - i == 1;
    i = end;
  }
  return counts;
}

// The notes of a part come sorted by onset; others are counted on a sorted copy.
OnsetCounts count_onsets(const std::vector<FingeredNote>& notes) {
  const auto earlier = [](const FingeredNote& a, const FingeredNote& b) { return a.onset < b.onset; };
  if (std::is_sorted(notes.begin(), notes.end(), earlier))
    return count_runs(notes.size(), [&](std::size_t i) { return notes[i].onset; });
  std::vector<Tick> onsets;
  onsets.reserve(notes.size());
  for (const FingeredNote& note : notes) onsets.push_back(note.onset);
  std::sort(onsets.begin(), onsets.end());
  return count_runs(onsets.size(), [&](std::size_t i) { return onsets[i]; });
}

}  // namespace

bool is_lead_line(const std::vector<FingeredNote>& notes) {
  if (notes.empty()) return false;
  std::size_t high = 0;
  for (const FingeredNote& note : notes) high += note.pitch >= middle_c;
  // Doubling keeps this in whole numbers: of 5 notes, 3 high ones pass (6 >= 5), 2 do not.
  if (2 * high < notes.size()) return false;
  const OnsetCounts counts = count_onsets(notes);
  // 17 single notes in 20 onsets just pass: 1700 >= 1700.
  return 100 * counts.single >= 85 * counts.onsets;
}

const FingeringWeights& weights_for_part(int program, const std::vector<FingeredNote>& notes) {
  // Notes are looked at only for electric programs.
  return is_electric_guitar(program) && is_lead_line(notes) ? electric_lead_weights : weights_for_program(program);
}

}  // namespace fretwright::score
