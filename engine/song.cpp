#include "song.h"

namespace fretwright {

TrackRecord* Song::add_track() {
  TrackRecord& track = tracks_.emplace_back();
  track.first_note = static_cast<std::uint32_t>(notes_.size());
  return &track;
}

NoteNode* Song::add_note(const NoteNode& note) {
  NoteNode& stored = notes_.emplace_back(note);
  ++tracks_.back().note_count;
  return &stored;
}

void Song::clear() {
  tracks_.clear();
  notes_.clear();
}

}  // namespace fretwright
