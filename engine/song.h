#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace fretwright {

inline constexpr std::size_t track_text_size = 100;  // 99 characters and the terminator

// The start of one note; a note has no length.
struct NoteNode {
  std::int32_t delta = 0;  // ticks since the previous stored note of the track
  std::uint8_t pitch = 0;
  std::uint8_t channel = 0;
  char mark = ' ';
};

struct TrackRecord {
  char copyright[track_text_size] = {};
  char name[track_text_size] = {};
  char text[track_text_size] = {};
  char instrument[track_text_size] = {};
  char lyric[track_text_size] = {};
  char misc_text[track_text_size] = {};
  char cue_point[track_text_size] = {};
  char marker[track_text_size] = {};
  std::int16_t time_sig_numerator = 4;
  std::int16_t time_sig_denominator = 4;
  // The track's notes are notes[first_note, first_note + note_count) of the Song.
  std::uint32_t first_note = 0;
  std::uint32_t note_count = 0;
};

// The tracks of a file in file order; the notes of all tracks live in one
// contiguous array, each track's notes side by side.
class Song {
 public:
  std::size_t track_count() const { return tracks_.size(); }
  const TrackRecord* track(std::size_t index) const { return index < tracks_.size() ? &tracks_[index] : nullptr; }
  TrackRecord* track(std::size_t index) { return index < tracks_.size() ? &tracks_[index] : nullptr; }
  std::span<const NoteNode> notes_of(const TrackRecord& track) const {
    return {notes_.data() + track.first_note, track.note_count};
  }
  bool track_is_empty(std::size_t index) const {
    const TrackRecord* t = track(index);
    return t == nullptr || t->note_count == 0;
  }
  std::size_t total_notes() const { return notes_.size(); }
  void set_mark(std::size_t note, char mark) { notes_[note].mark = mark; }
  // Room for `count` notes; pages not yet written cost no memory.
  void reserve_notes(std::size_t count) { notes_.reserve(count); }

  // Building, used by the reader: a new track starts at the end of the notes.
  // Past `max_records` the last record is reused: a 16-bit track count never
  // reaches those tracks, and a file of millions of empty chunks would
  // otherwise take gigabytes.
  static constexpr std::size_t max_records = 32768;
  TrackRecord* add_track();
  // Tracks without notes, those read into the reused record included.
  std::size_t empty_track_count() const;
  // Appended to the last track.
  NoteNode* add_note(const NoteNode& note) {
    NoteNode& stored = notes_.emplace_back(note);
    ++tracks_.back().note_count;
    return &stored;
  }
  void clear();

 private:
  std::vector<TrackRecord> tracks_;
  std::vector<NoteNode> notes_;
  std::size_t reused_empty_tracks_ = 0;
};

}  // namespace fretwright
