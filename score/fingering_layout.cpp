/*
 * Turns an instrument and an onset-ordered list of notes into flat tables indexed by string, chord
 * or chord-order position. The layout comes first, since the timing is indexed by its positions;
 * the figure search then reads the pitches and onsets the timing holds and adds a period per
 * chord. Chord c owns positions first[c] up to first[c + 1] in the per-note tables.
 */
#include "score/fingering_layout.h"

#include <algorithm>

#include "score/fingering_cost.h"

namespace fretwright::score::fingering {

// Frets count from the capo: with a capo at 2, each open pitch rises by 2 and 22 frets leave 20.
// The instrument's pitch list is read backwards, its last used entry becoming string 0.
Fretboard::Fretboard(const Instrument& instrument) {
  // The open array holds eight strings, and masks elsewhere keep one bit per string in a byte.
  strings = static_cast<int>(std::min<std::size_t>(instrument.open_pitches.size(), 8));
  for (int s = 0; s < strings; ++s)
    open[static_cast<std::size_t>(s)] =
        instrument.open_pitches[static_cast<std::size_t>(strings - 1 - s)] + instrument.capo;
  top_fret = std::max(0, instrument.frets - instrument.capo);
}

// Notes of one onset must be adjacent in the input, or they become separate chords.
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
      // The chord is still the tail of the order, so sorting to the end touches no earlier chord.
      // Stability makes the earliest input note of equal pitch the twin.
      std::stable_sort(begin, layout.order.end(),
                       [&](std::uint32_t a, std::uint32_t b) { return notes[a].pitch > notes[b].pitch; });
      // Doubled notes follow their twin; they leave the chord.
      std::size_t kept = chord_first + 1;
      // Compacts in place: pitches 64, 64, 60 at positions 0 to 2 keep 64 and 60 at 0 and 1, and
      // the second 64 is recorded with twin position 0.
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
  // The closing entry gives the last chord its size, and makes the chord count 0 for no notes.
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
    // Still holds the latest end among the previous chord's notes, so a rest means all of those
    // have stopped by now.
    if (c > 0) timing.factor[c] = time_factor(onset - timing.onset[c - 1], division, previous_end <= onset);
    // Must run before the highest held pitch is taken: a note ending exactly at this onset no
    // longer counts.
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
    // Only a chord's top note can be melody, and it must be strictly above what is held: 64 under
    // a sounding 67 stays 0.
    timing.melody[layout.first[c]] = notes[layout.order[layout.first[c]]].pitch > highest_held;
  }
  for (const auto& [note, twin] : layout.doubles)
    timing.end[twin] = std::max(timing.end[twin], notes[note].onset + notes[note].duration);
  return timing;
}

void find_figures(const ChordLayout& layout, ChordTiming& timing) {
  const std::size_t chords = layout.chords();
  timing.period.assign(chords, 0);
  if (chords < 2) return;
  // Per chord, what following and matching compare: the time since the
  // chord before, the notes and the way the highest moves (follows); the way
  // it lies from the two chords before that (matches).
  const auto top = [&](std::size_t c) { return static_cast<int>(timing.pitch[layout.first[c]]); };
  const auto way = [](int from, int to) { return static_cast<std::uint64_t>(to > from ? 2 : to < from ? 1 : 0); };
  std::vector<std::uint64_t> follow(chords, 0);
  std::vector<std::uint8_t> match(chords, 0xFF);
  for (std::size_t c = 1; c < chords; ++c) {
    const auto gap = static_cast<std::uint64_t>(timing.onset[c] - timing.onset[c - 1]);
    // Packs gap, note count and direction into separate bit ranges, so one comparison tests all
    // three.
    follow[c] = gap << 24 | std::uint64_t{layout.size_of(c) & 0x3FFFFFu} << 2 | way(top(c - 1), top(c));
    if (c >= 3) match[c] = static_cast<std::uint8_t>(way(top(c - 2), top(c)) << 2 | way(top(c - 3), top(c)));
  }
  std::vector<float> density(chords, 0.0f);
  for (std::size_t p = 3; p <= max_period; ++p) {
    // Starting at p + 1 keeps chord 0, which has no predecessor, out of the comparisons.
    for (std::size_t c = p + 1; c < chords;) {
      if (follow[c] != follow[c - p]) {
        ++c;
        continue;
      }
      std::size_t end = c;
      std::size_t matched = 0;
      unsigned ways = 0;
      for (; end < chords && follow[end] == follow[end - p]; ++end) {
        matched += static_cast<std::size_t>(match[end] == match[end - p] && match[end] != 0xFF);
        ways |= 1u << (follow[end] & 3u);
      }
      const std::size_t run = end - c;
      // Bits 1 and 2 stand for down and up, hence the mask 6. With p = 4 and a run of 8, 6 matches
      // pass (24 >= 24) and 5 do not.
      if (matched >= p && 4 * matched >= 3 * run && (ways & 6u) == 6u) {
        const float dense = static_cast<float>(matched) / static_cast<float>(run);
        // The strict comparison leaves ties to the shorter period, tried first: a figure of 3 that
        // matches equally well at 6 stays 3.
        for (std::size_t k = c; k < end; ++k)
          if (dense > density[k]) {
            density[k] = dense;
            timing.period[k] = static_cast<std::uint8_t>(p);
          }
      }
      c = end;
    }
  }
}

}  // namespace fretwright::score::fingering
