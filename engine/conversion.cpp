// The conversion run: reset, read the whole file into the Song, then write
// the report and the tablature.
#include <cstdint>
#include <new>

#include "engine.h"

namespace fretwright {

void Engine::close_output() { output.close(); }

int Engine::close_output_checked() {
  close_output();
  if (stopped_) return 0;
  if (!output.failed()) return 1;
  report(output.failure_message().c_str());
  return 0;
}

void Engine::add_track() {
  const TrackRecord* previous = current_track_ < 0 ? nullptr : song_.track(static_cast<std::size_t>(current_track_));
  std::int16_t numerator = previous ? previous->time_sig_numerator : 4;
  std::int16_t denominator = previous ? previous->time_sig_denominator : 4;
  try {
    TrackRecord* track = song_.add_track();
    track->time_sig_numerator = numerator;
    track->time_sig_denominator = denominator;
  } catch (const std::bad_alloc&) {
    report(current_track_ < 0 ? "Memory exhausted!" : "Memory Exhausted!");
    return;
  }
  current_track_ = static_cast<long>(song_.track_count()) - 1;
  last_note_ = -1;
}

void Engine::add_note(std::int32_t delta, std::uint8_t pitch, std::uint8_t channel) {
  if (pitch < state_.lowest_note) state_.lowest_note = pitch;
  if (pitch > state_.highest_note) state_.highest_note = pitch;
  if (settings.debug) output.print_line("CH = %d.", channel);
  if (current_track_ < 0) {
    report("Uninitalized track !!!!");
    return;
  }
  try {
    song_.add_note(NoteNode{delta, pitch, channel, ' '});
  } catch (const std::bad_alloc&) {
    report("Memory Exhausted!");
    return;
  }
  last_note_ = static_cast<long>(song_.total_notes()) - 1;
}

void Engine::mark_last_note(char mark) {
  if (last_note_ >= 0) song_.note(static_cast<std::size_t>(last_note_)).mark = mark;
}

int Engine::count_empty_tracks() const { return static_cast<int>(song_.empty_track_count()); }

int Engine::run_conversion() {
  const bool windowed = edition_ == Edition::windowed;
  if (windowed) close_output();
  stopped_ = false;

  state_.lowest_note = 255;
  state_.highest_note = 0;
  state_.midi_format = 0;
  state_.track_count = 0;
  state_.division = 96;
  state_.current_ticks = 0;
  state_.track_bytes_left = 0;
  state_.track_time = 0;
  state_.end_of_input = 0;
  state_.pending_delta = 0;
  current_track_ = -1;
  last_note_ = -1;
  song_.clear();
  if (windowed) state_.selected_track = 0;
  state_.active_tuning = prepare_tuning(settings);
  clear_chords_seen();
  prepare_grid();

  if (windowed && !output.open_path(temporary_file_name.c_str(), "w")) {
    report("Can't open temporary MIDI output file.");
    return 0;
  }
  if (settings.show_version) {
    output.write_line_end();
    output.print_line("This is version %s of FRETWRIGHT, completed %s.", program_version, completion_date);
    return close_output_checked();
  }
  if (!open_midi_file()) {
    close_output();
    report("Can't read MIDI header.");
    return 0;
  }
  if (settings.debug) {
    output.print_line("MIDI: type %ld.", static_cast<long>(state_.midi_format));
    output.print_line("MIDI: tracks %ld.", static_cast<long>(state_.track_count));
    output.print_line("MIDI: division %ld.", static_cast<long>(state_.division));
  }

  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(state_.track_count) && !state_.end_of_input; ++i) {
    if (settings.debug) output.print_line("MIDI: track %d.", static_cast<int>(i + 1));
    if (!read_track_header()) {
      close_output();
      midi_file_.close();
      report("Can't read MIDI track.");
      return 0;
    }
    if (settings.debug) output.print_line("MIDI: Track len %ld.", static_cast<long>(state_.track_bytes_left));
    add_track();
    state_.track_time = 0;
    state_.running_status = 0;
    state_.pending_delta = 0;
    while (state_.track_bytes_left > 0 && !state_.end_of_input && !stopped_) {
      if (!read_event() && state_.track_bytes_left != 0) {
        close_output();
        midi_file_.close();
        reportf("Premature end of track: %ld bytes to go.", static_cast<long>(state_.track_bytes_left));
        return 0;
      }
      if (settings.debug && !windowed)
        output.print("In loop with %ld bytes to read.\n", static_cast<long>(state_.track_bytes_left));
    }
    if (stopped_) break;
    if (settings.debug) output.print_line("Total track time: %ld.", static_cast<long>(state_.track_time));
  }
  if (stopped_) {
    close_output();
    midi_file_.close();
    return 0;
  }
  if (settings.debug) output.print_line("Division = %ld.", static_cast<long>(state_.division));

  if (settings.print_tab) {
    if (!settings.raw_track_only && !write_file_summary()) return 0;
    bar_budget = bar_budget_for(static_cast<std::uint32_t>(std::min<std::size_t>(song_.total_notes(), UINT32_MAX)));
    for (std::int32_t i = 0; i < state_.track_count && !stopped_; ++i) {
      if (windowed) output.put(track_separator);
      // A file cut short can announce thousands of tracks more than it holds:
      // one report of the first missing track says it all.
      const bool missing = static_cast<std::size_t>(i) >= song_.track_count();
      if (missing && i > static_cast<std::int32_t>(song_.track_count())) continue;
      print_track(static_cast<int>(i));
    }
    output.write_line_end();
  } else if (windowed) {
    for (std::int32_t i = 0; i < state_.track_count; ++i) {
      output.put(track_separator);
      output.print_line("Skipping Track.");
    }
  }
  if (settings.show_chord_line) print_chord_summary();
  if (settings.suggest_transpose) write_note_range_analysis();
  midi_file_.close();
  return close_output_checked();
}

int Engine::write_file_summary() {
  static const char* const file_types[] = {
      "Type:         Single Multi-Channel Track",
      "Type:         Multiple Simultaneous Tracks",
      "Type:         Multiple Independent Tracks",
  };
  output.print_line("Filename:     %s", midi_file_name.c_str());
  if (state_.midi_format < 0 || state_.midi_format > 2) {
    close_output();
    midi_file_.close();
    reportf("Unknown MIDI file type '%d'.", static_cast<int>(state_.midi_format));
    return 0;
  }
  output.write_line(file_types[state_.midi_format]);
  output.print_line("Tracks:       %d", static_cast<int>(state_.track_count));
  output.print_line("Empty Tracks: %d", static_cast<int>(static_cast<std::int16_t>(count_empty_tracks())));
  output.write_line_end();
  return 1;
}

void Engine::write_note_range_analysis() {
  const bool windowed = edition_ == Edition::windowed;
  output.print_line("Notes:");
  output.write_line("------");
  output.write_line_end();
  const char* lowest = note_name(state_.lowest_note);
  const char* highest = note_name(state_.highest_note);
  if (windowed) {
    output.print_line("Lowest note:  %s'.", lowest);
    output.print_line("Highest note: %s'.", highest);
  } else {
    output.print_line("Lowest note:  %s.", lowest);
    output.print_line("Highest note: %s.", highest);
  }
  const int d = static_cast<int>(state_.active_tuning[5]) - static_cast<int>(state_.lowest_note);
  if (d > 0)
    output.print_line("Lowest note is low!  Suggest option: '-t %d'.", d);
  else if (d < 0)
    output.print_line("Lowest note isn't low.  Suggest option: '-t %d'.", d);
  else if (windowed)
    output.print_line("Suggest: No transpose option necessary.");
  else
    output.print_line("Suggestion: No transpose values needed.");
  if (!windowed) output.write_line_end();
}

}  // namespace fretwright
