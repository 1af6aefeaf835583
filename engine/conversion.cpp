// The conversion run: reset, read the whole file into the Song, then write
// the report and the tablature.
#include <cstdint>

#include "engine/engine.h"

namespace fretwright {

// The stream is closed before failed() is asked, so that a failure while closing counts too. A run
// that has already stopped gives 0 without a second report.
int Engine::close_output_checked() {
  close_output();
  if (reporter_.stopped()) return 0;
  if (!output_.failed()) return 1;
  reporter_.report(output_.failure_message().c_str());
  return 0;
}

int Engine::run_conversion(const ConversionSettings& settings, const std::string& midi_file_name) {
  // The null pointer means reading from the path. A pointer to a span, rather than a span, keeps
  // this case apart from an empty block of memory.
  return run(settings, midi_file_name, nullptr);
}

int Engine::run_conversion(const ConversionSettings& settings, const std::string& midi_file_name,
                           std::span<const std::uint8_t> bytes) {
  return run(settings, midi_file_name, &bytes);
}

// Clears what an earlier run left, reads the whole file into the song and then writes from the
// song. Gives 1 when everything was written and 0 after a failure, which has been reported by
// then.
int Engine::run(const ConversionSettings& settings, const std::string& midi_file_name,
                const std::span<const std::uint8_t>* bytes) {
  const bool windowed = edition_ == Edition::windowed;
  // The windowed edition writes each run to its temporary file, so the stream of the run before is
  // closed before that file is opened again. The command line edition keeps the stream opened by
  // its caller.
  if (windowed) close_output();
  reporter_.start_run();
  settings_ = settings;
  midi_file_name_ = midi_file_name;

  reader_.reset();
  decoder_.start_track();
  builder_.free_song();
  active_tuning_ = prepare_tuning(settings_);
  chords_.clear_chords_seen();
  // A first preparation with no notes; it is repeated before the tab is written, when the file's
  // division and the number of notes are known.
  placement_.prepare(active_tuning_, reader_.division(), 0);

  if (windowed && !output_.open_path(temporary_file_name_.c_str(), "w")) {
    reporter_.report("Can't open temporary MIDI output file.");
    return 0;
  }
  if (settings_.show_version) {
    output_.write_line_end();
    output_.print_line("This is version %s of FRETWRIGHT, completed %s.", program_version, completion_date);
    return close_output_checked();
  }
  const int opened =
      bytes != nullptr ? reader_.open_midi_memory(midi_file_name_, *bytes) : reader_.open_midi_file(midi_file_name_);
  if (!opened) {
    close_output();
    reporter_.report("Can't read MIDI header.");
    return 0;
  }
  builder_.expect_file_of(reader_.file_size());
  if (settings_.debug) {
    output_.print_line("MIDI: type %ld.", static_cast<long>(reader_.midi_format()));
    output_.print_line("MIDI: tracks %ld.", static_cast<long>(reader_.track_count()));
    output_.print_line("MIDI: division %ld.", static_cast<long>(reader_.division()));
  }
  // read_tracks has already closed the files and left the reporting done, so there is nothing to
  // add here.
  if (!read_tracks()) return 0;
  if (settings_.debug) output_.print_line("Division = %ld.", static_cast<long>(reader_.division()));

  const std::int32_t track_count = reader_.track_count();
  if (settings_.print_tab) {
    if (!settings_.raw_track_only && !write_file_summary()) return 0;
    placement_.prepare(active_tuning_, reader_.division(), song_.total_notes());
    // Counts up to the number of tracks in the header, which may be more than the song holds. With
    // 10 announced and 3 read, tracks 0 to 2 are printed, 3 goes to print_track as the missing
    // one, and 4 to 9 are passed over. The windowed edition still gets a separator for each of
    // them.
    for (std::int32_t i = 0; i < track_count && !reporter_.stopped(); ++i) {
      if (windowed) output_.put(track_separator);
      // A file cut short can announce thousands of tracks more than it holds:
      // one report of the first missing track says it all.
      const bool missing = static_cast<std::size_t>(i) >= song_.track_count();
      if (missing && i > static_cast<std::int32_t>(song_.track_count())) continue;
      writer_.print_track(static_cast<int>(i), song_, placement_);
    }
    output_.write_line_end();
  } else if (windowed) {
    // Without tab the windowed output still has one separator for each announced track, as it has
    // with tab.
    for (std::int32_t i = 0; i < track_count; ++i) {
      output_.put(track_separator);
      output_.write_line("Skipping Track.");
    }
  }
  if (settings_.show_chord_line) chords_.print_chord_summary(output_);
  if (settings_.suggest_transpose) write_note_range_analysis();
  reader_.close();
  return close_output_checked();
}

// Every track chunk into the Song; 0 after a failure, with both files closed.
int Engine::read_tracks() {
  const bool windowed = edition_ == Edition::windowed;
  const auto track_count = static_cast<std::uint32_t>(reader_.track_count());
  // Reaching the end of the input before the announced number of tracks isn't a failure here; the
  // missing tracks are dealt with when the tab is written.
  for (std::uint32_t i = 0; i < track_count && !reader_.end_of_input(); ++i) {
    if (settings_.debug) output_.print_line("MIDI: track %d.", static_cast<int>(i + 1));
    if (!reader_.read_track_header()) {
      close_files();
      reporter_.report("Can't read MIDI track.");
      return 0;
    }
    if (settings_.debug) output_.print_line("MIDI: Track len %ld.", static_cast<long>(reader_.track_bytes_left()));
    builder_.add_track();
    decoder_.start_track();
    while (reader_.track_bytes_left() > 0 && !reader_.end_of_input() && !reporter_.stopped()) {
      // A failed read counts as an error just while bytes of the track are left. When the count
      // has reached 0, the track has simply ended and the loop stops by itself.
      if (!decoder_.read_event() && reader_.track_bytes_left() != 0) {
        close_files();
        reporter_.reportf("Premature end of track: %ld bytes to go.", static_cast<long>(reader_.track_bytes_left()));
        return 0;
      }
      if (settings_.debug && !windowed)
        output_.print("In loop with %ld bytes to read.\n", static_cast<long>(reader_.track_bytes_left()));
    }
    if (reporter_.stopped()) break;
    if (settings_.debug) output_.print_line("Total track time: %ld.", static_cast<long>(decoder_.track_time()));
  }
  // Whatever stopped the run has been reported, so the files are closed without another message.
  if (reporter_.stopped()) {
    close_files();
    return 0;
  }
  return 1;
}

int Engine::write_file_summary() {
  static const char* const file_types[] = {
      "Type:         Single Multi-Channel Track",
      "Type:         Multiple Simultaneous Tracks",
      "Type:         Multiple Independent Tracks",
  };
  output_.print_line("Filename:     %s", midi_file_name_.c_str());
  // Must come before the lookup below: file_types has entries for 0, 1 and 2 alone.
  if (reader_.midi_format() < 0 || reader_.midi_format() > 2) {
    close_files();
    reporter_.reportf("Unknown MIDI file type '%d'.", static_cast<int>(reader_.midi_format()));
    return 0;
  }
  output_.write_line(file_types[reader_.midi_format()]);
  output_.print_line("Tracks:       %d", static_cast<int>(reader_.track_count()));
  output_.print_line("Empty Tracks: %d", static_cast<int>(static_cast<std::int16_t>(builder_.count_empty_tracks())));
  output_.write_line_end();
  return 1;
}

void Engine::write_note_range_analysis() {
  const bool windowed = edition_ == Edition::windowed;
  output_.print_line("Notes:");
  output_.write_line("------");
  output_.write_line_end();
  const char* lowest = note_name(builder_.lowest_note());
  const char* highest = note_name(builder_.highest_note());
  if (windowed) {
    output_.print_line("Lowest note:  %s'.", lowest);
    output_.print_line("Highest note: %s'.", highest);
  } else {
    output_.print_line("Lowest note:  %s.", lowest);
    output_.print_line("Highest note: %s.", highest);
  }
  // The distance from the lowest note up to the lowest string, which is entry 5 of the tuning.
  // With the string at 40 and a lowest note of 36, d is 4 and "-t 4" lifts that note onto the open
  // string; a lowest note of 45 gives "-t -5".
  const int d = static_cast<int>(active_tuning_[5]) - static_cast<int>(builder_.lowest_note());
  if (d > 0) output_.print_line("Lowest note is low!  Suggest option: '-t %d'.", d);
  else if (d < 0) output_.print_line("Lowest note isn't low.  Suggest option: '-t %d'.", d);
  else if (windowed) output_.print_line("Suggest: No transpose option necessary.");
  else output_.print_line("Suggestion: No transpose values needed.");
  if (!windowed) output_.write_line_end();
}

}  // namespace fretwright
