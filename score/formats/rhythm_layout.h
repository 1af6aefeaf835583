#pragma once
// A fingered part laid out as written music: onsets on the grid each beat
// takes, the melody in voice 1 and a bass that sounds under it in voice 2,
// chords and rests cut into note values by beat (rhythm_values.h). The
// MusicXML and alphaTex writers both write from this layout. Every event's
// duration is its value's, and every voice of a measure fills it.
#include <cstdint>
#include <memory>
#include <vector>

#include "score/formats/rhythm_grid.h"
#include "score/formats/rhythm_values.h"
#include "score/score.h"

namespace fretwright::score {

struct RhythmEvent {
  Tick offset = 0;  // from the start of its measure, in divisions
  Tick duration = 0;
  std::int32_t chord = -1;  // into RhythmLayout::chords; -1 for a rest
  NoteValue value;
  std::int8_t voice = 1;
  bool measure_rest = false;
  bool tied_from_previous = false;
  bool tied_to_next = false;
  bool tuplet_start = false;
  bool tuplet_stop = false;
  enum class Beam : std::uint8_t { none, begin, continued, end };
  Beam beam = Beam::none;  // eighths and shorter of one beat, rests between them break it
};

// Notes of one voice that start and end together.
struct RhythmChord {
  std::uint32_t first = 0;  // into RhythmLayout::chord_notes
  std::uint32_t count = 0;
};

struct RhythmMeasure {
  std::uint32_t first_event = 0;  // voice 1 first, then voice 2 when it has notes
  std::uint32_t event_count = 0;
};

struct RhythmLayout {
  std::vector<RhythmMeasure> measures;  // one for each measure of the grid
  std::vector<RhythmEvent> events;
  std::vector<RhythmChord> chords;
  std::vector<std::uint32_t> chord_notes;  // indices into FingeredPart::notes
};

// A part's chords on the grid each beat takes, before they are cut into
// values: what lay_out_part and silent_measures both start from, so that a
// writer that needs both places the chords once.
class PlacedChords {
 public:
  PlacedChords(const FingeredPart& part, const RhythmGrid& grid);
  PlacedChords(PlacedChords&&) noexcept;
  PlacedChords& operator=(PlacedChords&&) noexcept;
  ~PlacedChords();

  // Per measure of the grid: true where the layout is a measure rest and
  // nothing else.
  std::vector<bool> silent_measures() const;
  // The layout, from chords that go with it.
  RhythmLayout lay_out() &&;

 private:
  struct Placed;
  std::unique_ptr<Placed> placed_;
};

// Chords are the notes of a voice that start together. A low note that
// sounds on while higher notes start over it is the bass, in voice 2; the
// rest is voice 1 (two source tracks of a part keep their own lines, the
// higher one in voice 1). A chord ends where the next of its voice starts,
// and reaches it when the gap is short (a short note, not a rest).
RhythmLayout lay_out_part(const FingeredPart& part, const RhythmGrid& grid);

// Per measure of the grid: true where lay_out_part writes a measure rest and
// nothing else, found without laying out the values.
std::vector<bool> silent_measures(const FingeredPart& part, const RhythmGrid& grid);

}  // namespace fretwright::score
