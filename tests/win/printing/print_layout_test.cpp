#include "win/printing/print_layout.h"

#include <gtest/gtest.h>

namespace fretwright::win {
namespace {

// Lines of `count` rows each, blocks of `block` lines with an empty line after each.
std::vector<std::string> blocks(int count, int block, const std::string& stem = "row") {
  std::vector<std::string> lines;
  for (int b = 0; b < count; ++b) {
    for (int r = 0; r < block; ++r) lines.push_back(stem + std::to_string(b) + "." + std::to_string(r));
    lines.push_back("");
  }
  return lines;
}

// Page and row of line `line`'s first row.
std::pair<int, int> place_of(const std::vector<PlacedRow>& rows, std::size_t line) {
  for (const PlacedRow& row : rows)
    if (row.line == line) return {row.page, row.row};
  return {-1, -1};
}

TEST(LayOutRows, BlocksMoveWholeToTheNextPage) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int lines_per_page;
    std::size_t line;  // the line to look at
    std::pair<int, int> place;
  };
  std::vector<std::string> header = {"Track 12:", "Name: Bass.", "Time Signature: 3/4.", ""};
  std::vector<std::string> header_late = blocks(2, 6);  // rows 1 to 14
  header_late.insert(header_late.end(), header.begin(), header.end());
  for (int r = 0; r < 6; ++r) header_late.push_back("tab" + std::to_string(r));
  std::vector<std::string> too_long = blocks(1, 5);
  for (int r = 0; r < 40; ++r) too_long.push_back("long" + std::to_string(r));
  const Case cases[] = {
      // Blocks of 9 rows: rows 1-9 and 11-19 on the first page; the empty line on
      // row 20 is 9 rows from the foot of a page of 29 rows, so it does not end
      // the page, and the third block would take rows 21 to 29.
      {"the block that would cross the foot", blocks(3, 9), 29, 20, {1, 0}},
      {"a block that just fits stays", blocks(3, 9), 30, 20, {0, 21}},
      // The header would take rows 15 to 17 and leave its tab line to the next page.
      {"a track header goes with its first tab line", header_late, 24, 14, {1, 0}},
      {"and its tab line follows it", header_late, 24, 18, {1, 4}},
      {"a block longer than a page is not moved", too_long, 30, 6, {0, 7}},
      {"the empty-line rule stays: rows 23 and on end the page", blocks(3, 10), 30, 22, {1, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<PlacedRow> rows = lay_out_rows(c.lines, 80, c.lines_per_page);
    EXPECT_EQ(place_of(rows, c.line), c.place) << c.what;
  }
}

TEST(LayOutRows, LongLinesTakeSeveralRowsOfOneBlock) {
  // Wrapped at 10 characters, the block of two lines takes 1 + 3 rows: at row
  // 4 of a 6-row page it does not fit and goes to the next page.
  const std::vector<std::string> lines = {"a", "b", "", "short", std::string(25, 'x')};
  const std::vector<PlacedRow> rows = lay_out_rows(lines, 10, 6);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(place_of(rows, 3), (std::pair{1, 0}));
  const PlacedRow& last = rows.back();
  EXPECT_EQ(last.line, 4u);
  EXPECT_EQ(last.page, 1);
  EXPECT_EQ(last.row, 3);
  EXPECT_EQ(last.offset, 20u);
  EXPECT_EQ(last.length, 5u);
}

TEST(LayOutRows, WrappingKeepsAUtf8CharacterWhole) {
  // "ab", then "é" (two bytes) with "c", then "d": three bytes a row at the most.
  const std::vector<std::string> lines = {
      "ab\xc3\xa9"
      "cd"};
  std::vector<std::string> rows;
  for (const PlacedRow& row : lay_out_rows(lines, 3, 20)) rows.push_back(lines[0].substr(row.offset, row.length));
  EXPECT_EQ(rows, (std::vector<std::string>{"ab",
                                            "\xc3\xa9"
                                            "c",
                                            "d"}));
}

TEST(IsTrackHeader, OnlyTheFirstLineOfAHeader) {
  for (const char* line : {"Track 1:", "Track 65535:"}) EXPECT_TRUE(is_track_header(line)) << line;
  for (const char* line : {"Track :", "Track 1", "Track 1: x", "track 1:", "Track x:", " Track 1:"})
    EXPECT_FALSE(is_track_header(line)) << line;
}

}  // namespace
}  // namespace fretwright::win
