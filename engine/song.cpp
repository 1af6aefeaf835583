/*
 * Opens, counts and clears track records, which refer to their notes by position in one shared
 * array.
 */
#include "engine/song.h"

namespace fretwright {

TrackRecord* Song::add_track() {
  if (tracks_.size() == max_records) {
    TrackRecord& reused = tracks_.back();
    // Counted before the reset below wipes note_count; empty_track_count() starts from this tally
    // and adds the records still held.
    if (reused.note_count == 0) ++reused_empty_tracks_;
    reused = TrackRecord{};
    reused.first_note = static_cast<std::uint32_t>(notes_.size());
    return &reused;
  }
  TrackRecord& track = tracks_.emplace_back();
  track.first_note = static_cast<std::uint32_t>(notes_.size());
  return &track;
}

std::size_t Song::empty_track_count() const {
  std::size_t count = reused_empty_tracks_;
  for (const TrackRecord& track : tracks_) count += track.note_count == 0 ? 1 : 0;
  return count;
}

void Song::clear() {
  tracks_.clear();
  notes_.clear();
  reused_empty_tracks_ = 0;
}

}  // namespace fretwright
