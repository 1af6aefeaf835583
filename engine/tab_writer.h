#pragma once
#include <functional>
#include <vector>

#include "engine/chord_recognition.h"
#include "engine/output_stream.h"
#include "engine/reporter.h"
#include "engine/settings.h"
#include "engine/song.h"
#include "engine/tab_grid.h"

namespace fretwright {

class Placement;

// Waits for RETURN after a tab line (command-line edition, -w).
using WaitForReturn = std::function<void()>;

// The tab text: a track's header and its tab lines, three characters a
// column, with the channel, special and chord rows under each line.
class TabWriter : public TabLineSink {
 public:
  TabWriter(const ConversionSettings& settings, OutputStream& output, Reporter& reporter, ChordRecognition& chords)
      : settings_(settings), output_(output), reporter_(reporter), chords_(chords) {}

  void set_wait_for_return(WaitForReturn wait) { wait_for_return_key_ = std::move(wait); }

  // Track `index` of the Song (from 0): its header, then its notes through
  // placement, which hands the lines back to write_tab_line.
  void print_track(int index, const Song& song, Placement& placement);
  void prepare_lines(int columns) override;
  int write_tab_line(const TabLine& line) override;

 private:
  void write_track_header(int index, const TrackRecord& track);
  char* row_buffer(std::size_t columns);
  void write_row(const char* end);

  const ConversionSettings& settings_;
  OutputStream& output_;
  Reporter& reporter_;
  ChordRecognition& chords_;
  WaitForReturn wait_for_return_key_;
  std::vector<char> row_;
};

}  // namespace fretwright
