#pragma once
// How the lines of a print job fall on the pages: the font size of the job, the
// rows a line takes, and the page and row of each.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "win/printing/printer_layer.h"

namespace fretwright::win {

inline constexpr double largest_print_points = 10.0;
inline constexpr double smallest_print_points = 6.0;

struct PrintFont {
  double points = largest_print_points;
  TextMetrics metrics;
  int columns = 0;  // characters a row holds
};

// The largest size from 10 points down to 6, in steps of a tenth of a point,
// in which `widest_line` characters fit `area_width`; 6 points when none does
// (the longer lines are then wrapped). Leaves that font chosen on `job`.
PrintFont choose_print_font(PrintJob& job, int area_width, std::size_t widest_line);

// One row of print: `length` characters of line `line` from `offset`, at `row`
// of `page`.
struct PlacedRow {
  int page = 0;
  int row = 0;
  std::size_t line = 0;
  std::size_t offset = 0;
  std::size_t length = 0;
};

// The rows of `lines` on pages of `lines_per_page` rows. The first page starts
// one row down. A line longer than `columns` takes several rows. An empty line
// within the last 8 rows of a page ends the page. A block (a run of lines that
// are not empty: a tab line with its rows, a track header, a chord diagram)
// that would not fit in what is left of the page starts the next one, when it
// fits on a page at all; a track header counts together with the block after it.
std::vector<PlacedRow> lay_out_rows(const std::vector<std::string>& lines, int columns, int lines_per_page);

// "Track %d:", the first line of a track's header.
bool is_track_header(std::string_view line);

}  // namespace fretwright::win
