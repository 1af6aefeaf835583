#pragma once
// The score model: plain value types read once from a MIDI file and handed to
// the part builder, the fingering and every writer. Writers never re-read the
// MIDI file.
#include <cstdint>
#include <string>
#include <vector>

namespace fretwright::score {

// Ticks of the file's division since the start of the file.
using Tick = std::int64_t;

struct TempoChange {
  Tick tick = 0;
  std::uint32_t microseconds_per_quarter = 500000;
};

struct MeterChange {
  Tick tick = 0;
  int numerator = 4;
  int denominator = 4;  // a power of two
};

struct KeyChange {
  Tick tick = 0;
  int fifths = 0;  // -7..7
  bool minor = false;
};

// Texts keep the file's own bytes (often Latin-1 or Shift-JIS, may hold
// control bytes); writers convert them for their format.
struct TextEvent {
  enum class Kind { text, copyright, lyric, marker, cue };
  Tick tick = 0;
  Kind kind = Kind::text;
  std::string bytes;
};

struct Note {
  Tick onset = 0;
  Tick duration = 0;       // at least 1
  std::uint8_t pitch = 0;  // MIDI number, 60 = C4
  std::uint8_t velocity = 0;
  std::uint8_t channel = 0;  // 0..15; 9 is percussion
};

// One track chunk as read, notes sorted by onset then pitch.
struct Track {
  int index = 0;     // 0-based position of the chunk among the file's tracks
  std::string name;  // file bytes of the first track name, may be empty
  std::vector<Note> notes;
  // The program (patch) in force at each channel's first note, -1 for none.
  int programs[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::vector<TextEvent> texts;
};

struct Score {
  int format = 1;
  int division = 480;  // ticks per quarter note (SMPTE divisions mapped to it)
  std::vector<Track> tracks;
  std::vector<TempoChange> tempo_map;  // sorted by tick, never empty after reading
  std::vector<MeterChange> meter_map;  // sorted by tick, never empty after reading
  std::vector<KeyChange> key_map;      // sorted by tick, may be empty
  std::vector<std::string> warnings;   // what lenient reading passed over
};

// General MIDI's electric guitars: programs 26 to 31, counted from 0.
inline constexpr bool is_electric_guitar(int program) { return program >= 26 && program <= 31; }

// A guitar part: one channel of one track, or voices of one instrument merged.
struct Part {
  std::string name;         // from its tracks' names (file bytes)
  std::vector<int> tracks;  // Track::index of every track in it
  int channel = 0;
  int program = -1;
  std::vector<Note> notes;  // sorted by onset then pitch
  std::vector<int> voices;  // per note: 1 or 2 (the source track's rank in the part)
};

struct SkippedTrack {
  int track = 0;       // Track::index
  std::string reason;  // e.g. "percussion (channel 10)", "no notes"
};

// Open strings at concert pitch, lowest string first (standard: 40 45 50 55 59 64).
struct Instrument {
  std::string tuning_name;  // preset name or the note names given
  std::vector<std::uint8_t> open_pitches;
  int frets = 24;
  int capo = 0;
};

struct FingeredNote {
  Tick onset = 0;
  Tick duration = 0;
  std::uint8_t pitch = 0;         // sounding pitch after shift or folding
  std::uint8_t source_pitch = 0;  // the file's own
  std::uint8_t velocity = 0;
  bool folded = false;  // beside the bytes above: 32 bytes a note, not 40
  int voice = 1;
  int string = 1;  // 1 = highest string
  int fret = 0;    // above the capo: open_pitches[...] + capo + fret == pitch
};

struct Playability {
  long chords = 0;  // groups of notes that start together
  long notes = 0;
  long notes_folded = 0;
  long hard_violations =
      0;  // chords over the span (notes still held included), two notes on a string, over four fingers
  long avoidable_violations = 0;  // of those, chords that some fingering plays within the limits
  double travel_per_chord = 0;    // travel / chords
  long shifts = 0;                // changes of hand position of more than 3 frets
  double mean_fret = 0;           // of fretted notes
  double cost = 0;                // of the fingering, under the optimal search's cost model
  double travel = 0;              // frets the hand position (lowest fretted fret) moves in all
  long fretted_notes = 0;
  long notes_cut_short = 0;  // stopped by the next note on their string while they should still sound
};

struct FingeredPart {
  Part part;  // its name, tracks, channel and program; its notes are in `notes`
  Instrument instrument;
  int shift = 0;                    // semitones applied to the whole part
  std::vector<FingeredNote> notes;  // sorted by onset, then string from low to high pitch
  Playability playability;
};

// What every writer takes.
struct FingeredScore {
  std::string file;      // as given on the command line
  std::string title;     // the file's sequence name (file bytes), empty for none
  std::string composer;  // where the file's texts name one (file bytes)
  int division = 480;
  std::vector<TempoChange> tempo_map;
  std::vector<MeterChange> meter_map;
  std::vector<KeyChange> key_map;  // the file's, or inferred from the notes where it has none
  std::vector<TextEvent> texts;    // lyrics, markers and texts of all tracks, by tick
  std::vector<FingeredPart> parts;
  Playability playability;  // of the whole file: the parts added up
  std::vector<SkippedTrack> skipped;
  std::vector<std::string> warnings;
};

}  // namespace fretwright::score
