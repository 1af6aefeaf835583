#pragma once
// What the fingering's parts share: the fretboard, the notes in chord order
// and the time around each chord. Internal to the fingering.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "score/score.h"

namespace fretwright::score::fingering {

// Internally string 0 is the highest, as in the tab.
struct Fretboard {
  explicit Fretboard(const Instrument& instrument);
  int fret_of(int pitch, int string) const {
    const int fret = pitch - open[static_cast<std::size_t>(string)];
    return fret >= 0 && fret <= top_fret ? fret : -1;
  }
  int strings = 0;
  std::array<int, 8> open{};
  int top_fret = 0;
};

// A guitar's common chord grips apply on six strings or more (the highest six).
inline bool has_grips(const Fretboard& board) { return board.strings >= 6; }

// The notes in chord order: by onset, then highest pitch first. A note of
// the same onset and pitch as another (a doubled note, as merged voices
// give) is no note of its own: it takes its twin's string and fret.
struct ChordLayout {
  std::vector<std::uint32_t> order;                              // indices into the notes
  std::vector<std::pair<std::uint32_t, std::uint32_t>> doubles;  // (note, its twin's position in `order`)
  std::vector<std::uint32_t> first;  // per chord: its first position in `order`; one extra at the end
  std::size_t chords() const { return first.size() - 1; }
  std::uint32_t size_of(std::size_t chord) const { return first[chord + 1] - first[chord]; }
};

ChordLayout layout_chords(const std::vector<FingeredNote>& notes);

// Per position in the chord order: when the note stops sounding, and
// whether it is the melody (the highest note sounding when it starts).
// Per chord: its onset and how much its move into it weighs (time_factor).
struct ChordTiming {
  std::vector<Tick> end;
  std::vector<std::uint8_t> pitch;
  std::vector<std::uint8_t> melody;
  std::vector<Tick> onset;
  std::vector<double> factor;        // chord 0: unused
  std::vector<std::uint8_t> period;  // of the figure each chord repeats (find_figures); empty: none looked for
  int division = 480;
};

ChordTiming time_chords(const std::vector<FingeredNote>& notes, const ChordLayout& layout, int division);

// Figures are looked for this many chords long at most.
constexpr std::size_t max_period = 24;

// Sets timing.period: per chord, the length in chords of the figure it
// repeats, 0 when none. A chord follows the one p before it when both start
// after the same time, have as many notes and their highest moves the same
// way (up, down, level) from the chord before; it matches it when, besides,
// its highest lies the same way from the two chords before that. A figure is
// a run of chords that follow, moving both up and down, of which at least p
// and three quarters match. Of the lengths from 3 to max_period, the one
// whose run matches most densely is taken.
void find_figures(const ChordLayout& layout, ChordTiming& timing);

// Strings and frets per position in the chord order.
struct Placement {
  std::vector<std::int8_t> strings;
  std::vector<std::int8_t> frets;
  explicit Placement(std::size_t n) : strings(n, 0), frets(n, 0) {}
};

}  // namespace fretwright::score::fingering
