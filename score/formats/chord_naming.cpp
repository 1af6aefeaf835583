#include "chord_naming.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <string_view>
#include <utility>

#include "chord_table.h"

namespace fretwright::score {
namespace {

// Chord index for each set of pitch classes (bit 0 = C), -1 for none.
std::array<std::int8_t, 4096> chord_for_pitch_classes() {
  std::array<std::int8_t, 4096> table{};
  table.fill(-1);
  for (int i = 0; i < midi::chord_count; ++i) table[midi::chord_masks[i]] = static_cast<std::int8_t>(i);
  return table;
}

Tick end_of(const FingeredNote& note) {
  if (note.duration <= 0) return note.onset;
  if (note.onset > std::numeric_limits<Tick>::max() - note.duration) return std::numeric_limits<Tick>::max();
  return note.onset + note.duration;
}

}  // namespace

std::vector<ChordLabel> name_chords(const FingeredPart& part) {
  static const std::array<std::int8_t, 4096> chord_of = chord_for_pitch_classes();

  const std::vector<FingeredNote>& notes = part.notes;
  std::vector<std::size_t> order(notes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto by_onset = [&](std::size_t a, std::size_t b) { return notes[a].onset < notes[b].onset; };
  if (!std::is_sorted(order.begin(), order.end(), by_onset)) std::stable_sort(order.begin(), order.end(), by_onset);

  // Notes sounding now, by the tick they end.
  using Ending = std::pair<Tick, int>;
  std::priority_queue<Ending, std::vector<Ending>, std::greater<>> sounding;
  int count[12] = {};
  std::vector<ChordLabel> labels;

  for (std::size_t k = 0; k < order.size();) {
    const Tick onset = notes[order[k]].onset;
    for (; k < order.size() && notes[order[k]].onset == onset; ++k) {
      const FingeredNote& note = notes[order[k]];
      if (end_of(note) <= onset) continue;
      const int pitch_class = note.pitch % 12;
      ++count[pitch_class];
      sounding.emplace(end_of(note), pitch_class);
    }
    while (!sounding.empty() && sounding.top().first <= onset) {
      --count[sounding.top().second];
      sounding.pop();
    }
    unsigned bits = 0;
    for (int pc = 0; pc < 12; ++pc) {
      if (count[pc] > 0) bits |= 1u << pc;
    }
    const int chord = chord_of[bits];
    if (chord >= 0 && (labels.empty() || labels.back().chord != chord)) labels.push_back({onset, chord});
  }
  return labels;
}

std::string_view chord_display_name(int chord) {
  if (chord < 0 || chord >= midi::chord_count) return {};
  std::string_view name = midi::chord_names[chord];
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

}  // namespace fretwright::score
