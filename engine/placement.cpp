// Fret placement: which column a note stands in (delta time, bar lines) and
// on which string and fret it is played (tuning and the hand).
#include <algorithm>

#include "engine.h"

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

void Engine::prepare_grid() {
  const int width = std::max<int>(2, settings.tab_line_count);
  grid_.assign(static_cast<std::size_t>(width), TabColumn{});
  bar_budget = bar_budget_for(0);
  clear_grid();
}

void Engine::clear_grid() {
  for (TabColumn& column : grid_) {
    std::fill(std::begin(column.frets), std::end(column.frets), NO_FRET);
    column.info_label = LABEL_EMPTY;
    column.channel = NO_CHANNEL;
    column.mark = ' ';
  }
  last_string = 3;
  current_column = 0;
  last_fret = 0;
}

void Engine::fill_marker(int column, std::uint8_t label) {
  if (column < 0 || column >= grid_width()) return;
  TabColumn& target = grid_column(column);
  target.mark = ' ';
  target.channel = NO_CHANNEL;
  target.info_label = label;
}

int Engine::fill_column(int column, std::uint8_t value, char mark, std::uint8_t channel) {
  if (column < 0 || column >= grid_width()) return 0;
  TabColumn& target = grid_column(column);
  target.mark = mark;
  target.channel = channel;
  const Tuning& tuning = state_.active_tuning;
  std::uint8_t n = value;

  if (!settings.force_fit) {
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
      last_fret = 0;
      last_string = s;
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
    const int pass = std::max({1, last_fret - fret, fret - last_fret + 1});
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
  last_fret = best_fret;
  last_string = best_string;
  if (target.info_label == LABEL_EMPTY) target.info_label = LABEL_NOTE;
  return 1;
}

int Engine::place_note(std::uint8_t pitch, std::uint8_t channel, char mark, std::int32_t delta,
                       std::int16_t numerator, std::int16_t denominator) {
  if (grid_.empty()) prepare_grid();
  if (current_column < 0 || current_column >= grid_width()) {
    write_tab_line();
    clear_grid();
  }
  if (settings.debug) {
    output.print_line("Note = %d, DT = %ld.", pitch, static_cast<long>(delta));
    output.print_line("current_ticks before: %ld.", ticks_as_long(state_.current_ticks));
  }

  const std::uint32_t measure = measure_ticks(state_.division, numerator, denominator);
  auto rem = static_cast<std::uint32_t>(delta);
  while (measure != 0 && measure <= state_.current_ticks + rem) {
    if (bar_budget == 0) {
      // Only a broken file runs out: the remaining measures pass without columns.
      state_.current_ticks = (state_.current_ticks + rem) % measure;
      rem = 0;
      break;
    }
    --bar_budget;
    if (grid_column(current_column).info_label != LABEL_EMPTY) {
      ++current_column;
      if (current_column >= grid_width()) {
        write_tab_line();
        clear_grid();
      }
    }
    fill_marker(current_column, LABEL_BAR);
    ++current_column;
    if (current_column >= grid_width()) {
      // The bar ends this line and opens the next one as well.
      write_tab_line();
      clear_grid();
      fill_marker(0, LABEL_BAR);
      ++current_column;
      bar_carried = true;
    }
    state_.current_ticks = state_.current_ticks + rem - measure;
    rem = 0;
  }
  state_.current_ticks += rem;
  if (settings.debug) output.print_line("current_ticks after: %ld.", ticks_as_long(state_.current_ticks));

  if (delta != 0) {
    if (grid_column(current_column).info_label != LABEL_EMPTY) ++current_column;
    if (current_column >= grid_width()) {
      write_tab_line();
      clear_grid();
    }
  }
  fill_column(current_column, pitch, mark, channel);
  return 1;
}

}  // namespace fretwright
