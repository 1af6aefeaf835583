#include "win/printing/print_layout.h"

#include <algorithm>

namespace fretwright::win {

namespace {

// An empty line within this many rows of the foot of a page ends the page.
constexpr int rows_kept_for_a_block = 9;

bool fits(const TextMetrics& metrics, int area_width, std::size_t widest_line) {
  return static_cast<double>(metrics.advance) * static_cast<double>(widest_line) <= area_width;
}

std::size_t rows_of(const std::string& line, int columns) {
  const auto width = static_cast<std::size_t>(std::max(columns, 1));
  return std::max<std::size_t>(1, (line.size() + width - 1) / width);
}

// The rows from `first` that must stand on one page: its block, and for a
// track header the empty lines and the block after it.
std::size_t rows_kept_together(const std::vector<std::string>& lines, std::size_t first, int columns) {
  std::size_t rows = 0;
  std::size_t i = first;
  for (; i < lines.size() && !lines[i].empty(); ++i) rows += rows_of(lines[i], columns);
  if (!is_track_header(lines[first])) return rows;
  for (; i < lines.size() && lines[i].empty(); ++i) ++rows;
  for (; i < lines.size() && !lines[i].empty(); ++i) rows += rows_of(lines[i], columns);
  return rows;
}

// Up to `width` bytes of `line` from `offset`, ending before a UTF-8 continuation
// byte where it can, so that a character written in several bytes stays whole.
std::size_t row_length(const std::string& line, std::size_t offset, std::size_t width) {
  std::size_t length = std::min(width, line.size() - offset);
  const auto continues = [&line](std::size_t at) {
    return at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80;
  };
  std::size_t shorter = length;
  while (shorter > 1 && continues(offset + shorter)) --shorter;
  if (!continues(offset + shorter)) length = shorter;
  return length;
}

}  // namespace

bool is_track_header(std::string_view line) {
  constexpr std::string_view prefix = "Track ";
  if (!line.starts_with(prefix) || !line.ends_with(':')) return false;
  const std::string_view number = line.substr(prefix.size(), line.size() - prefix.size() - 1);
  return !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

PrintFont choose_print_font(PrintJob& job, int area_width, std::size_t widest_line) {
  PrintFont font;
  font.metrics = job.use_font(largest_print_points);
  for (int tenths = 99; tenths >= 60 && !fits(font.metrics, area_width, widest_line); --tenths) {
    font.points = tenths / 10.0;
    font.metrics = job.use_font(font.points);
  }
  font.columns = font.metrics.advance > 0 ? std::max(1, area_width / font.metrics.advance) : 1;
  return font;
}

std::vector<PlacedRow> lay_out_rows(const std::vector<std::string>& lines, int columns, int lines_per_page) {
  const auto width = static_cast<std::size_t>(std::max(columns, 1));
  std::vector<PlacedRow> placed;
  int page = 0;
  int row = 0;
  const auto next_row = [&] {
    if (++row >= lines_per_page) {
      ++page;
      row = 0;
    }
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    next_row();
    if (line.empty()) {
      if (lines_per_page - row < rows_kept_for_a_block) row = lines_per_page;
      placed.push_back(PlacedRow{page, row, i, 0, 0});
      continue;
    }
    if (row > 0 && (i == 0 || lines[i - 1].empty())) {
      const std::size_t together = rows_kept_together(lines, i, columns);
      const auto left = static_cast<std::size_t>(lines_per_page - row);
      if (together > left && together <= static_cast<std::size_t>(lines_per_page)) {
        ++page;
        row = 0;
      }
    }
    for (std::size_t offset = 0; offset < line.size();) {
      if (offset > 0) next_row();
      const std::size_t length = row_length(line, offset, width);
      placed.push_back(PlacedRow{page, row, i, offset, length});
      offset += length;
    }
  }
  return placed;
}

}  // namespace fretwright::win
