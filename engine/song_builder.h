#pragma once
#include <cstdint>

#include "engine/output_stream.h"
#include "engine/reporter.h"
#include "engine/settings.h"
#include "engine/song.h"

namespace fretwright {

// Builds the Song as the decoder reads the file: one TrackRecord a track
// chunk, one NoteNode a note-on, and the run's note range.
class SongBuilder {
 public:
  SongBuilder(Song& song, const ConversionSettings& settings, OutputStream& output, Reporter& reporter)
      : song_(song), settings_(settings), output_(output), reporter_(reporter) {}

  // Releases the previous Song and resets the note range (free_song).
  void free_song();
  // A file of `bytes` bytes holds at most a note per 3 (a delta time and two
  // data bytes): room for them all spares the Song's copies as it grows.
  void expect_file_of(std::size_t bytes) { song_.reserve_notes(bytes / 3 + 1); }
  void add_track();
  void add_note(std::int32_t delta, std::uint8_t pitch, std::uint8_t channel) {
    // The range counts a note even when it cannot be stored.
    if (pitch < lowest_note_) lowest_note_ = pitch;
    if (pitch > highest_note_) highest_note_ = pitch;
    store_note(delta, pitch, channel);
  }
  void mark_last_note(char mark) {
    if (last_note_ >= 0) song_.set_mark(static_cast<std::size_t>(last_note_), mark);
  }
  // The record being filled: a scratch record before the first one, so that
  // texts never go through a missing record.
  TrackRecord& current_track() { return current_track_ < 0 ? scratch_track_ : *song_.track(current_index()); }
  bool has_current_track() const { return current_track_ >= 0; }
  int count_empty_tracks() const { return static_cast<int>(song_.empty_track_count()); }

  std::uint8_t lowest_note() const { return lowest_note_; }
  std::uint8_t highest_note() const { return highest_note_; }

 private:
  std::size_t current_index() const { return static_cast<std::size_t>(current_track_); }
  void store_note(std::int32_t delta, std::uint8_t pitch, std::uint8_t channel);

  Song& song_;
  const ConversionSettings& settings_;
  OutputStream& output_;
  Reporter& reporter_;
  // Indexes into the Song; -1 for none.
  long current_track_ = -1;
  long last_note_ = -1;
  std::uint8_t lowest_note_ = 255;
  std::uint8_t highest_note_ = 0;
  TrackRecord scratch_track_;
};

}  // namespace fretwright
