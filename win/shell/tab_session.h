#pragma once
// The tabulature the window shows, without the window: the conversion of a
// MIDI file into a temporary tab file in a folder of this session's own, the
// text loaded from it whole or one track at a time, the bytes a save writes
// and the closing. No Qt: the window shows what this holds.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "win/shell/tab_buffer.h"

namespace fretwright::win {

class TabSession {
 public:
  // `report` is the engine's error report, which the session's own failures use too.
  explicit TabSession(ErrorReport report);
  // Removes the temporary folder and what it holds.
  ~TabSession();
  TabSession(const TabSession&) = delete;
  TabSession& operator=(const TabSession&) = delete;

  Engine& engine() { return engine_; }
  ConversionSettings& settings() { return settings_; }
  const TabBuffer& tab_buffer() const { return tab_buffer_; }
  // The temporary tab file; empty when no folder could be made, and then every run fails to open its output.
  const std::string& temporary_file_name() const { return temporary_file_name_; }
  // The file the shown tabulature was made from: the one Play plays.
  const std::string& midi_file_name() const { return midi_file_name_; }
  // 0 while all tracks are shown, else the track shown alone.
  std::int16_t selected_track() const { return selected_track_; }

  // Converts `midi_path` into a fresh file and loads it. Only once both have
  // worked are the tab text, its temporary file and the file to play replaced
  // and all tracks selected: the number of tracks the file's header gives.
  // Nothing after a failure, which has been reported, and which leaves all as it was.
  std::optional<std::int16_t> convert(const std::string& midi_path, const BufferBox& box);
  // All tracks again from the temporary file; false when it cannot be read (reported).
  bool show_all_tracks(const BufferBox& box);
  // Track `track_number` alone; false when it cannot be shown.
  bool show_track(int track_number, const BufferBox& box);
  // The bytes a save writes: the run's own while the text is unchanged,
  // else `edited`, kept in the tab buffer (cut to its size).
  const char* text_to_save(const std::optional<std::string>& edited);
  // The temporary file removed and the tab text released; `forget_midi_file`
  // also forgets the file to play.
  void close(bool forget_midi_file);

 private:
  void remove_temporary_file();

  ErrorReport report_;
  Engine engine_;
  ConversionSettings settings_;
  std::string temporary_folder_;
  std::string temporary_file_name_;
  std::string fresh_file_name_;
  std::string midi_file_name_;
  std::int16_t selected_track_ = 0;
  TabBuffer tab_buffer_;
};

}  // namespace fretwright::win
