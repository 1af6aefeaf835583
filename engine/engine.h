#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "engine/chord_recognition.h"
#include "engine/event_decoder.h"
#include "engine/midi_reader.h"
#include "engine/output_stream.h"
#include "engine/placement.h"
#include "engine/reporter.h"
#include "engine/settings.h"
#include "engine/song.h"
#include "engine/song_builder.h"
#include "engine/tab_writer.h"
#include "engine/tuning.h"

namespace fretwright {

inline constexpr char temporary_tab_file[] = "fretzxx.tmp";
inline constexpr char track_separator = static_cast<char>(250);

// What a run leaves readable until the next one starts, gathered from the
// components that keep it.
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
  std::int16_t chord_seen[chord_count] = {};
};

// The one engine object each front end owns and the one door into a run: it
// wires the reader, the decoder and song builder, placement, the tab writer
// and chord recognition together, and holds the run's settings and results.
class Engine {
 public:
  Engine(Edition edition, ErrorReport report);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Edition edition() const { return edition_; }

  // Command-line edition: the front end opens the stream (standard output or
  // the -n file) and the run closes it. The windowed edition's run opens the
  // temporary file as its stream itself.
  OutputStream& output() { return output_; }
  const OutputStream& output() const { return output_; }
  void set_temporary_file_name(std::string path) { temporary_file_name_ = std::move(path); }
  const std::string& temporary_file_name() const { return temporary_file_name_; }
  // Called after each tab line when wait_for_return is set.
  void set_wait_for_return(WaitForReturn wait) { writer_.set_wait_for_return(std::move(wait)); }

  // Converts the named file with these settings: 1 when the conversion ran to
  // its end, 0 after a reported failure (a failed write of the output among
  // them, reported as "Can't write to <output>: <reason>.").
  [[nodiscard]] int run_conversion(const ConversionSettings& settings, const std::string& midi_file_name);
  // The same on the file's bytes in memory, shown under `midi_file_name`.
  [[nodiscard]] int run_conversion(const ConversionSettings& settings, const std::string& midi_file_name,
                                   std::span<const std::uint8_t> bytes);

  // Called by a report: the run writes and reports nothing more and returns
  // 0; the front end then ends with what it has shown. Lasts until the next run.
  void stop_run() { reporter_.stop(); }
  bool stopped() const { return reporter_.stopped(); }

  // What the last run leaves readable.
  RunState state() const;
  const Song& song() const { return song_; }
  const ConversionSettings& settings() const { return settings_; }
  const std::string& midi_file_name() const { return midi_file_name_; }
  // Track views of the windowed edition (index 0 = first track).
  const char* track_label(int index) const;
  bool track_is_empty(int index) const { return song_.track_is_empty(static_cast<std::size_t>(index)); }

 private:
  [[nodiscard]] int run(const ConversionSettings& settings, const std::string& midi_file_name,
                        const std::span<const std::uint8_t>* bytes);
  [[nodiscard]] int read_tracks();
  [[nodiscard]] int write_file_summary();
  void write_note_range_analysis();
  void close_output() { output_.close(); }
  // Closes the stream; a write that failed on the way is reported: 0.
  [[nodiscard]] int close_output_checked();
  // Closes both the stream and the MIDI file before a failure is reported.
  void close_files() {
    close_output();
    reader_.close();
  }

  Edition edition_;
  OutputStream output_;
  Reporter reporter_;
  ConversionSettings settings_;
  std::string midi_file_name_;
  std::string temporary_file_name_ = temporary_tab_file;
  Tuning active_tuning_ = standard_tuning;
  Song song_;
  MidiReader reader_{settings_, output_, reporter_};
  SongBuilder builder_{song_, settings_, output_, reporter_};
  EventDecoder decoder_{reader_, builder_, settings_, output_, reporter_};
  ChordRecognition chords_;
  TabWriter writer_{settings_, output_, reporter_, chords_};
  Placement placement_{settings_, output_, writer_};
};

}  // namespace fretwright
