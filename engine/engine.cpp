/*
 * Gathers a run's results from the components into one snapshot and picks the label a track is
 * shown under, changing neither the components nor the song.
 */
#include "engine/engine.h"

#include <algorithm>
#include <utility>

namespace fretwright {

// Members are built in declaration order, so output_ exists before reporter_ is handed it.
Engine::Engine(Edition edition, ErrorReport report) : edition_(edition), reporter_(std::move(report), output_) {}

RunState Engine::state() const {
  RunState state;
  state.midi_format = reader_.midi_format();
  state.track_count = reader_.track_count();
  state.division = reader_.division();
  state.track_bytes_left = reader_.track_bytes_left();
  state.end_of_input = reader_.end_of_input() ? 1 : 0;
  state.running_status = decoder_.running_status();
  state.pending_delta = decoder_.pending_delta();
  state.track_time = decoder_.track_time();
  state.last_program = decoder_.last_program();
  state.lowest_note = builder_.lowest_note();
  state.highest_note = builder_.highest_note();
  state.current_ticks = placement_.current_ticks();
  state.active_tuning = active_tuning_;
  std::copy(chords_.chord_seen().begin(), chords_.chord_seen().end(), state.chord_seen);
  return state;
}

const char* Engine::track_label(int index) const {
  // A negative index is caught before the cast, which would turn -1 into the largest std::size_t.
  const TrackRecord* track = index < 0 ? nullptr : song_.track(static_cast<std::size_t>(index));
  if (track == nullptr) return "";
  // The order is the preference: a track without a name but with the text "Solo" is labelled
  // "Solo", whatever its instrument field says.
  for (const char* text : {track->name, track->text, track->misc_text, track->instrument, track->lyric}) {
    if (text[0] != '\0') return text;
  }
  return "";
}

}  // namespace fretwright
