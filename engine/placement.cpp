// Fret placement: which column a note stands in (delta time, bar lines) and
// on which string and fret it is played (tuning and the hand).
#include "engine/placement.h"

#include <algorithm>

namespace fretwright {

namespace {

// Adding or taking 12 modulo 256 comes back to the start after 64 steps: a
// force-fit loop that has not ended by then never would.
constexpr int octave_steps_bound = 64;

// Ticks of one measure; 0 when the time signature or division gives none.
std::uint32_t measure_ticks(std::int32_t division, std::int16_t numerator, std::int16_t denominator) {
  if (denominator == 0) return 0;
  const auto beats = static_cast<std::int16_t>(4 * numerator);
  const auto product = static_cast<std::uint32_t>(static_cast<std::int64_t>(division) * beats);
  return product / static_cast<std::uint32_t>(static_cast<std::int32_t>(denominator));
}

// Moves n by octaves into the range from the open sixth string to fret 15 of
// the first; false when a custom tuning makes that impossible.
bool move_into_range(std::uint8_t& n, const Tuning& tuning) {
  for (int steps = 0; n < tuning[5]; ++steps) {
    if (steps == octave_steps_bound) return false;
    n = static_cast<std::uint8_t>(n + 12);
  }
  const auto top = static_cast<std::uint8_t>(tuning[0] + 15);
  for (int steps = 0; n > top; ++steps) {
    if (steps == octave_steps_bound) return false;
    n = static_cast<std::uint8_t>(n - 12);
  }
  return true;
}

// The tick counter in a debug line: a 32-bit long, as "%ld" shows it.
long ticks_as_long(std::uint32_t ticks) { return static_cast<std::int32_t>(ticks); }

}  // namespace

std::uint32_t Placement::bar_budget_for(std::size_t notes) {
  return 1'000'000 + 8 * static_cast<std::uint32_t>(std::min<std::size_t>(notes, 1u << 24));
}

void Placement::prepare(const Tuning& active_tuning, std::int32_t division, std::size_t total_notes) {
  const int line_width = std::max<int>(2, settings_.tab_line_count);
  grid_.assign(static_cast<std::size_t>(line_width), TabColumn{});
  tuning_ = active_tuning;
  division_ = division;
  measure_ticks_ = measure_ticks(division_, measure_numerator_, measure_denominator_);
  bar_budget_ = bar_budget_for(total_notes);
  sink_.prepare_lines(line_width);
  bar_carried_ = false;
  current_ticks_ = 0;
  clear_grid();
}

void Placement::start_track() {
  if (grid_.empty()) prepare(tuning_, division_, 0);
  clear_grid();
  current_ticks_ = 0;
  fill_marker(current_column_, LABEL_TRACK_START);
  ++current_column_;
}

void Placement::finish_track() {
  ++current_column_;  // completes the last note's column
  if (current_column_ >= width()) {
    write_tab_line();
    clear_grid();
  }
  fill_marker(current_column_, LABEL_TRACK_END);
  ++current_column_;
  write_tab_line();
}

void Placement::write_tab_line() {
  const int columns = std::clamp(current_column_, 0, width());
  const TabLine line{std::span<const TabColumn>(grid_.data(), static_cast<std::size_t>(columns)), width() - 1,
                     bar_carried_};
  if (sink_.write_tab_line(line)) bar_carried_ = false;
}

void Placement::clear_grid() {
  constexpr TabColumn empty{{NO_FRET, NO_FRET, NO_FRET, NO_FRET, NO_FRET, NO_FRET}, LABEL_EMPTY, NO_CHANNEL, ' '};
  std::fill(grid_.begin(), grid_.end(), empty);
  last_string_ = 3;
  current_column_ = 0;
  last_fret_ = 0;
}

void Placement::fill_marker(int column, std::uint8_t label) {
  if (column < 0 || column >= width()) return;
  TabColumn& target = grid_column(column);
  target.mark = ' ';
  target.channel = NO_CHANNEL;
  target.info_label = label;
}

int Placement::fill_column(int column, std::uint8_t value, char mark, std::uint8_t channel) {
  if (column < 0 || column >= width()) return 0;
  TabColumn& target = grid_column(column);
  target.mark = mark;
  target.channel = channel;
  const Tuning& tuning = tuning_;
  std::uint8_t n = value;

  if (!settings_.force_fit) {
    if (n < tuning[5]) {
      target.info_label = LABEL_TOO_LOW;
      return 0;
    }
  } else if (!move_into_range(n, tuning)) {
    target.info_label = LABEL_NO_FRET;
    return 0;
  }

  for (int s = 0; s < 6; ++s) {
    if (tuning[static_cast<std::size_t>(s)] == n) {
      target.frets[s] = 0;
      target.info_label = LABEL_NOTE;
      last_fret_ = 0;
      last_string_ = s;
      return 1;
    }
  }

  // The search in passes around the hand, in closed form: each string has one
  // candidate fret, first tried in pass max(1, hand - f, f - hand + 1); the
  // smallest pass up to 19 wins, the lower string index on a tie.
  int best_string = -1;
  int best_fret = 0;
  int best_pass = 20;
  for (int s = 0; s < 6; ++s) {
    const int fret = static_cast<std::uint8_t>(n - tuning[static_cast<std::size_t>(s)]);
    if (fret > highest_fret) continue;
    const int pass = std::max({1, last_fret_ - fret, fret - last_fret_ + 1});
    if (pass < best_pass) {
      best_pass = pass;
      best_string = s;
      best_fret = fret;
    }
  }
  if (best_string < 0) {
    target.info_label = LABEL_NO_FRET;
    return 0;
  }
  target.frets[best_string] = static_cast<std::uint8_t>(best_fret);
  last_fret_ = best_fret;
  last_string_ = best_string;
  if (target.info_label == LABEL_EMPTY) target.info_label = LABEL_NOTE;
  return 1;
}

int Placement::place_note(std::uint8_t pitch, std::uint8_t channel, char mark, std::int32_t delta,
                          std::int16_t numerator, std::int16_t denominator) {
  if (grid_.empty()) prepare(tuning_, division_, 0);
  if (current_column_ < 0 || current_column_ >= width()) {
    write_tab_line();
    clear_grid();
  }
  if (settings_.debug) {
    output_.print_line("Note = %d, DT = %ld.", pitch, static_cast<long>(delta));
    output_.print_line("current_ticks before: %ld.", ticks_as_long(current_ticks_));
  }

  // A track keeps its time signature: the division is done once a track.
  if (numerator != measure_numerator_ || denominator != measure_denominator_) {
    measure_ticks_ = measure_ticks(division_, numerator, denominator);
    measure_numerator_ = numerator;
    measure_denominator_ = denominator;
  }
  const std::uint32_t measure = measure_ticks_;
  auto rem = static_cast<std::uint32_t>(delta);
  while (measure != 0 && measure <= current_ticks_ + rem) {
    if (bar_budget_ == 0) {
      // Only a broken file runs out: the remaining measures pass without columns.
      current_ticks_ = (current_ticks_ + rem) % measure;
      rem = 0;
      break;
    }
    --bar_budget_;
    if (grid_column(current_column_).info_label != LABEL_EMPTY) {
      ++current_column_;
      if (current_column_ >= width()) {
        write_tab_line();
        clear_grid();
      }
    }
    fill_marker(current_column_, LABEL_BAR);
    ++current_column_;
    if (current_column_ >= width()) {
      // The bar ends this line and opens the next one as well.
      write_tab_line();
      clear_grid();
      fill_marker(0, LABEL_BAR);
      ++current_column_;
      bar_carried_ = true;
    }
    current_ticks_ = current_ticks_ + rem - measure;
    rem = 0;
  }
  current_ticks_ += rem;
  if (settings_.debug) output_.print_line("current_ticks after: %ld.", ticks_as_long(current_ticks_));

  if (delta != 0) {
    if (grid_column(current_column_).info_label != LABEL_EMPTY) ++current_column_;
    if (current_column_ >= width()) {
      write_tab_line();
      clear_grid();
    }
  }
  fill_column(current_column_, pitch, mark, channel);
  return 1;
}

}  // namespace fretwright
