#pragma once
// A fingered part laid out as written music: positions on a grid, measures
// from the meter map, up to two voices of chords and rests, each split into
// note values that are tied where one value cannot hold them. The MusicXML
// and alphaTex writers both write from this layout.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "score.h"

namespace fretwright::score {

// A written value: 2^-type of a whole note (type -1 is a breve), with dots,
// three in the time of two when `triplet`.
struct NoteValue {
  int type = 2;
  int dots = 0;
  bool triplet = false;
};

struct GridMeasure {
  Tick start = 0;   // in divisions from the start of the score
  Tick length = 0;  // what the measure holds, in divisions
  int numerator = 4;
  int denominator = 4;
};

// The time axis of a whole score in written divisions, one for all its parts
// so that their measures line up.
class RhythmGrid {
 public:
  // `quantize` is the grid in notes a whole (16: sixteenths and eighth-note
  // triplets), 0 for the file's own ticks.
  RhythmGrid(const FingeredScore& score, int quantize);

  int divisions() const { return divisions_; }  // per quarter note
  bool quantized() const { return beat_ > 0; }
  // Onsets of straight and triplet values fall on multiples of these steps
  // from the start of a beat; a beat holds three triplet steps.
  Tick straight_step() const { return straight_step_; }
  Tick triplet_step() const { return triplet_step_; }
  Tick beat() const { return beat_; }

  const std::vector<GridMeasure>& measures() const { return measures_; }
  Tick end() const { return measures_.back().start + measures_.back().length; }
  // The index of the measure holding `position` (the last for positions past it).
  std::size_t measure_at(Tick position) const;
  // Where a file tick is written: the nearest straight or triplet grid point
  // of its beat (the tick itself, unquantized), never past the end.
  Tick position(Tick tick) const;
  // The smallest value a note starting at `position` is given.
  Tick shortest_after(Tick position) const;
  // The grid point just before `position` (0 stays 0).
  Tick point_before(Tick position) const;

 private:
  Tick units_of_tick(Tick tick) const;  // rounded to the nearest division

  int division_ = 480;     // file ticks per quarter
  int divisions_ = 480;    // written divisions per quarter
  Tick straight_step_ = 1;
  Tick triplet_step_ = 0;  // 0 unquantized
  Tick beat_ = 0;          // 0 unquantized
  std::vector<GridMeasure> measures_;
};

struct RhythmEvent {
  Tick offset = 0;  // from the start of its measure, in divisions
  Tick duration = 0;
  NoteValue value;
  int voice = 1;
  std::int32_t chord = -1;  // into RhythmLayout::chords; -1 for a rest
  bool measure_rest = false;
  bool tied_from_previous = false;
  bool tied_to_next = false;
  bool tuplet_start = false;
  bool tuplet_stop = false;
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

// Chords are the notes of a voice that start and end together; a note that
// its voice (FingeredNote::voice) cannot hold beside what sounds goes to the
// other voice, and where neither can, the note sounding before it is cut.
RhythmLayout lay_out_part(const FingeredPart& part, const RhythmGrid& grid);

// The duration of `value` in divisions of `divisions` a quarter, 0 when it
// is not a whole number of them.
Tick value_duration(const NoteValue& value, int divisions);

}  // namespace fretwright::score
