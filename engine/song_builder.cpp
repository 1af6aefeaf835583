/*
 * Fills the Song while the file is read: free_song() empties it, add_track() opens a record, and
 * later notes go to that record. The current track and note are kept as indexes, which stay good
 * when the Song's arrays move as they grow.
 */
#include "engine/song_builder.h"

#include <new>

namespace fretwright {

void SongBuilder::free_song() {
  song_.clear();
  current_track_ = -1;
  last_note_ = -1;
  lowest_note_ = 255;
  highest_note_ = 0;
  scratch_track_ = TrackRecord{};
}

void SongBuilder::add_track() {
  const TrackRecord* previous = current_track_ < 0 ? nullptr : song_.track(current_index());
  // Copied out before the Song's add_track(), which may move the records or, when full, reset this
  // very one.
  std::int16_t numerator = previous ? previous->time_sig_numerator : 4;
  std::int16_t denominator = previous ? previous->time_sig_denominator : 4;
  try {
    TrackRecord* track = song_.add_track();
    track->time_sig_numerator = numerator;
    track->time_sig_denominator = denominator;
  } catch (const std::bad_alloc&) {
    reporter_.report(current_track_ < 0 ? "Memory exhausted!" : "Memory Exhausted!");
    return;
  }
  current_track_ = static_cast<long>(song_.track_count()) - 1;
  // A mark that comes before the new track's first note must not land on the previous track's last
  // note.
  last_note_ = -1;
}

void SongBuilder::store_note(std::int32_t delta, std::uint8_t pitch, std::uint8_t channel) {
  if (settings_.debug) output_.print_line("CH = %d.", channel);
  if (current_track_ < 0) {
    reporter_.report("Uninitalized track !!!!");
    return;
  }
  try {
    song_.add_note(NoteNode{delta, pitch, channel, ' '});
  } catch (const std::bad_alloc&) {
    reporter_.report("Memory Exhausted!");
    return;
  }
  last_note_ = static_cast<long>(song_.total_notes()) - 1;
}

}  // namespace fretwright
