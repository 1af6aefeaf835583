#pragma once
#include <cstdint>
#include <vector>

#include "engine/output_stream.h"
#include "engine/settings.h"
#include "engine/tab_grid.h"
#include "engine/tuning.h"

namespace fretwright {

// Fret placement: the column each note stands in (its delta time and the
// track's time signature, with bar lines between measures) and the string
// and fret it is played on (the tuning and the hand). Each full line goes to
// the sink, and the grid is cleared for the next.
class Placement {
 public:
  Placement(const ConversionSettings& settings, OutputStream& output, TabLineSink& sink)
      : settings_(settings), output_(output), sink_(sink) {}

  // For the tracks of a run: a grid as wide as tab_line_count (at least 2),
  // the run's tuning and division, and the bar budget for its notes.
  void prepare(const Tuning& active_tuning, std::int32_t division, std::size_t total_notes);

  // print_track's steps around a track's notes: a cleared grid, current_ticks
  // 0 and the start column; then the end column, and the last line written.
  void start_track();
  void finish_track();

  void clear_grid();
  // `value` is always a pitch; markers go through fill_marker. 1 when the
  // note was placed on a string.
  int fill_column(int column, std::uint8_t value, char mark, std::uint8_t channel);
  // Makes the column a bar, start or end column.
  void fill_marker(int column, std::uint8_t label);
  int place_note(std::uint8_t pitch, std::uint8_t channel, char mark, std::int32_t delta, std::int16_t numerator,
                 std::int16_t denominator);
  // Moves the hand to `fret` of the string it is on: where the next search starts.
  void move_hand_to(int fret) { last_fret_ = fret; }

  int width() const { return static_cast<int>(grid_.size()); }
  const TabColumn& column(int index) const { return grid_[static_cast<std::size_t>(index)]; }
  int current_column() const { return current_column_; }
  int last_string() const { return last_string_; }
  int last_fret() const { return last_fret_; }
  std::uint32_t current_ticks() const { return current_ticks_; }
  bool bar_carried() const { return bar_carried_; }
  const Tuning& active_tuning() const { return tuning_; }

  // Bar columns per run: about 20 MB of bar lines, far above any sensible
  // file's; a broken file with gaps of 2^28 ticks between its notes would
  // otherwise write gigabytes of them.
  static std::uint32_t bar_budget_for(std::size_t notes);

 private:
  // Columns 0 to current_column - 1 to the sink.
  void write_tab_line();
  TabColumn& grid_column(int index) { return grid_[static_cast<std::size_t>(index)]; }

  const ConversionSettings& settings_;
  OutputStream& output_;
  TabLineSink& sink_;
  std::vector<TabColumn> grid_;
  Tuning tuning_ = standard_tuning;
  std::int32_t division_ = 96;
  int current_column_ = 0;
  int last_string_ = 3;
  int last_fret_ = 0;
  std::uint32_t current_ticks_ = 0;
  bool bar_carried_ = false;
  std::uint32_t bar_budget_ = 0;
  // measure_ticks of the time signature last placed under.
  std::int16_t measure_numerator_ = 4;
  std::int16_t measure_denominator_ = 4;
  std::uint32_t measure_ticks_ = 384;
};

}  // namespace fretwright
