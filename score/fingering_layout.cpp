#include "score/fingering_layout.h"

#include <algorithm>

#include "score/fingering_cost.h"

namespace fretwright::score::fingering {

Fretboard::Fretboard(const Instrument& instrument) {
  strings = static_cast<int>(std::min<std::size_t>(instrument.open_pitches.size(), 8));
  for (int s = 0; s < strings; ++s)
    open[static_cast<std::size_t>(s)] =
        instrument.open_pitches[static_cast<std::size_t>(strings - 1 - s)] + instrument.capo;
  top_fret = std::max(0, instrument.frets - instrument.capo);
}

ChordLayout layout_chords(const std::vector<FingeredNote>& notes) {
  ChordLayout layout;
  const std::size_t n = notes.size();
  layout.order.reserve(n);
  for (std::size_t i = 0; i < n;) {
    std::size_t end = i + 1;
    while (end < n && notes[end].onset == notes[i].onset) ++end;
    const auto chord_first = static_cast<std::uint32_t>(layout.order.size());
    layout.first.push_back(chord_first);
    for (std::size_t k = i; k < end; ++k) layout.order.push_back(static_cast<std::uint32_t>(k));
    if (end - i > 1) {
      const auto begin = layout.order.begin() + chord_first;
      std::stable_sort(begin, layout.order.end(),
                       [&](std::uint32_t a, std::uint32_t b) { return notes[a].pitch > notes[b].pitch; });
      // Doubled notes follow their twin; they leave the chord.
      std::size_t kept = chord_first + 1;
      for (std::size_t k = chord_first + 1; k < layout.order.size(); ++k) {
        const std::uint32_t note = layout.order[k];
        if (notes[note].pitch == notes[layout.order[kept - 1]].pitch)
          layout.doubles.emplace_back(note, static_cast<std::uint32_t>(kept - 1));
        else layout.order[kept++] = note;
      }
      layout.order.resize(kept);
    }
    i = end;
  }
  layout.first.push_back(static_cast<std::uint32_t>(layout.order.size()));
  return layout;
}

ChordTiming time_chords(const std::vector<FingeredNote>& notes, const ChordLayout& layout, int division) {
  ChordTiming timing;
  const std::size_t chords = layout.chords();
  timing.end.resize(layout.order.size());
  timing.pitch.resize(layout.order.size());
  timing.melody.assign(layout.order.size(), 0);
  timing.onset.resize(chords);
  timing.factor.assign(chords, 1.0);
  timing.division = division > 0 ? division : 480;
  // Notes of earlier chords still sounding: (end, pitch), a bounded few.
  constexpr std::size_t max_sounding = 32;
  std::vector<std::pair<Tick, int>> sounding;
  Tick previous_end = 0;
  for (std::size_t c = 0; c < chords; ++c) {
    const Tick onset = notes[layout.order[layout.first[c]]].onset;
    timing.onset[c] = onset;
    if (c > 0) timing.factor[c] = time_factor(onset - timing.onset[c - 1], division, previous_end <= onset);
    std::erase_if(sounding, [&](const std::pair<Tick, int>& held) { return held.first <= onset; });
    int highest_held = -1;
    for (const auto& held : sounding) highest_held = std::max(highest_held, held.second);
    previous_end = onset;
    for (std::uint32_t p = layout.first[c]; p < layout.first[c + 1]; ++p) {
      const FingeredNote& note = notes[layout.order[p]];
      timing.end[p] = note.onset + note.duration;
      timing.pitch[p] = note.pitch;
      previous_end = std::max(previous_end, timing.end[p]);
      if (sounding.size() >= max_sounding) sounding.erase(sounding.begin());
      sounding.emplace_back(timing.end[p], note.pitch);
    }
    timing.melody[layout.first[c]] = notes[layout.order[layout.first[c]]].pitch > highest_held;
  }
  for (const auto& [note, twin] : layout.doubles)
    timing.end[twin] = std::max(timing.end[twin], notes[note].onset + notes[note].duration);
  return timing;
}

}  // namespace fretwright::score::fingering
