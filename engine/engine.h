#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "byte_source.h"
#include "output_stream.h"
#include "settings.h"
#include "song.h"
#include "tab_grid.h"
#include "tuning.h"

namespace fretwright {

// The front end's error report: fatal_error in the command-line edition,
// report_error (a message box) in the windowed one. A report that ends the
// program's work calls stop_run() before it returns.
using ErrorReport = std::function<void(const char* message)>;

// Waits for RETURN after a tab line (command-line edition, -w).
using WaitForReturn = std::function<void()>;

inline constexpr char temporary_tab_file[] = "fretzxx.tmp";
inline constexpr char track_separator = static_cast<char>(250);

struct RunState {
  std::int32_t midi_format = 0;
  std::int32_t track_count = 0;
  std::int32_t division = 96;
  std::int32_t track_bytes_left = 0;
  std::int16_t end_of_input = 0;
  std::uint16_t running_status = 0;
  std::int32_t pending_delta = 0;
  std::int32_t track_time = 0;
  std::uint32_t last_program = 0;
  std::uint8_t lowest_note = 255;
  std::uint8_t highest_note = 0;
  std::uint32_t current_ticks = 0;
  Tuning active_tuning = standard_tuning;
  std::int16_t chord_seen[48] = {};
  std::int16_t selected_track = 0;
};

class Engine {
 public:
  Engine(Edition edition, ErrorReport report);

  Edition edition() const { return edition_; }

  // What the front end sets before a run.
  ConversionSettings settings;
  std::string midi_file_name;
  // Command-line edition: the front end opens it; the run closes it.
  // Windowed edition: the run opens the temporary file itself.
  OutputStream output;
  // Where the windowed edition's run writes; "fretzxx.tmp" in the current folder.
  std::string temporary_file_name = temporary_tab_file;
  // Called after each tab line when wait_for_return is set.
  WaitForReturn wait_for_return_key;

  // 1 when the conversion ran to its end, 0 after a reported failure.
  int run_conversion();

  // What stays readable after a run.
  const RunState& state() const { return state_; }
  RunState& state() { return state_; }
  const Song& song() const { return song_; }
  Song& song() { return song_; }

  // Track views of the windowed edition (index 0 = first track).
  const char* track_label(int index) const;
  bool track_is_empty(int index) const { return song_.track_is_empty(static_cast<std::size_t>(index)); }

  // Reports go to the front end until the run is stopped.
  void report(const char* message);
  void reportf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Called by a report: the run writes and reports nothing more and returns
  // 0; the front end then ends with what it has shown. Lasts until the next run.
  void stop_run();
  bool stopped() const { return stopped_; }

  // Tablature: placement (placement.cpp), rendering (tab_writer.cpp) and
  // chords (chords.cpp). Public so that tests can drive them directly.
  void clear_grid();
  // `value` is always a pitch; markers go through fill_marker.
  int fill_column(int column, std::uint8_t value, char mark, std::uint8_t channel);
  // Makes the column a bar, start or end column.
  void fill_marker(int column, std::uint8_t label);
  int place_note(std::uint8_t pitch, std::uint8_t channel, char mark, std::int32_t delta,
                 std::int16_t numerator, std::int16_t denominator);
  void print_track(int index);
  // 1 when the line was written whole, 0 after an unknown label.
  int write_tab_line();
  void recognise_chord(const TabColumn& column, char* name);
  void write_chord_rows();
  void print_chord_summary();
  void clear_chords_seen();

  // Grid as wide as tab_line_count (at least 2); set up at the start of a run.
  void prepare_grid();
  int grid_width() const { return static_cast<int>(grid_.size()); }
  TabColumn& grid_column(int index) { return grid_[static_cast<std::size_t>(index)]; }
  int current_column = 0;
  int last_string = 3;
  int last_fret = 0;
  bool bar_carried = false;
  // Bar columns the run may still draw: about 20 MB of bar lines, far above
  // any sensible file's; a broken file with gaps of 2^28 ticks between its
  // notes would otherwise write gigabytes of them.
  std::uint32_t bar_budget = 0;
  static std::uint32_t bar_budget_for(std::uint32_t notes) {
    return 1'000'000 + 8 * std::min<std::uint32_t>(notes, 1u << 24);
  }

 private:
  // Reading (event_decoder.cpp, song building in conversion.cpp).
  int read_event();
  int read_meta_event();
  void read_text_event(std::uint8_t type, char* field);
  void add_track();
  void add_note(std::int32_t delta, std::uint8_t pitch, std::uint8_t channel);
  void mark_last_note(char mark);
  int count_empty_tracks() const;
  void close_output();
  // Closes the stream; a write that failed on the way is reported: 0.
  int close_output_checked();
  int write_file_summary();
  void write_note_range_analysis();
  // The MIDI file reader (midi_reader.cpp).
  int open_midi_file();
  int read_track_header();
  std::uint8_t read_byte();
  std::uint32_t read_var_len();
  // Step 4 of read_event: only a byte really taken from the chunk goes back.
  void push_back_last_byte();
  // Reads and drops `count` bytes as read_byte would, in time bounded by the
  // bytes really there; returns the last value read_byte would have given.
  std::uint8_t skip_bytes(std::uint32_t count, std::uint8_t last);

  Edition edition_;
  ErrorReport report_;
  bool stopped_ = false;
  RunState state_;
  Song song_;
  ByteSource midi_file_;
  bool last_byte_was_read_ = false;
  std::uint8_t last_byte_ = 0;
  // Indexes into the Song; -1 for none.
  long current_track_ = -1;
  long last_note_ = -1;
  // Takes the texts of a track whose record could not be made.
  TrackRecord scratch_track_;
  std::vector<TabColumn> grid_;
};

}  // namespace fretwright
