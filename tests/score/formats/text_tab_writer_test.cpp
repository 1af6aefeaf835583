/*
 * Checks the text tablature by writing small scores and reading the result back as lines. One test
 * compares a whole score with a stored file; the others look for fixed line positions, row
 * lengths, fret columns or total size. Scores start from example_score() and have their parts or
 * maps replaced, so the line numbers in the assertions depend on how many header lines that score
 * and part produce.
 */
#include "score/formats/text_tab_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "score/text_encoding.h"
#include "tests/score/formats/format_fixtures.h"

namespace fretwright::score {
namespace {

using testing::example_score;
using testing::guitar_part;
using testing::Placed;

// Binary mode keeps line endings as they are on disk, so the golden comparison is byte for byte. A
// file that can't be opened gives an empty string and so shows up as a mismatch.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A tab row has its first bar after a label of one to three characters and nothing but dashes,
// bars and digits from there on. "E4|-3-5-" qualifies with the bar at index 2; a heading without a
// bar does not.
bool is_tab_row(const std::string& line) {
  const std::size_t bar = line.find('|');
  return bar != std::string::npos && bar > 0 && bar <= 3 &&
         line.find_first_not_of("-|0123456789", bar) == std::string::npos;
}

// Golden file; FRETWRIGHT_UPDATE_GOLDEN=1 rewrites it after a deliberate change.
TEST(TextTabWriter, ExampleMatchesGoldenFile) {
  const std::string path = std::string(FRETWRIGHT_GOLDEN_DIR) + "/text_tab_example.txt";
  FormatOptions layout;
  const std::string written = write_text_tab(example_score(), layout);
  // The temporary stream closes at the end of this statement, so the new content is on disk before
  // read_file opens it and the comparison below then passes.
  if (std::getenv("FRETWRIGHT_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << written;
  EXPECT_EQ(written, read_file(path));
}

// A long part at several widths: rows of a system have one length within the
// width, and every note's fret is in the column of its onset.
TEST(TextTabWriter, SystemsWrapAndKeepSimultaneousNotesInOneColumn) {
  std::vector<Placed> notes;
  for (int i = 0; i < 300; ++i) {
    // Every seventh onset is moved 16 ticks late, so the notes don't sit on an even grid: i = 7
    // gives 336 + 16 = 352.
    const Tick onset = i * 48 + (i % 7 == 0 ? 16 : 0);
    notes.push_back({onset, 48, 1 + i % 6, (i * 5) % 20});
    // The second note lies three strings away from the first, so the two never share a string.
    // That makes 300 + 100 = 400 notes, with frets of one and two digits mixed.
    if (i % 3 == 0) notes.push_back({onset, 96, 1 + (i + 3) % 6, (i * 7) % 13});
  }
  FingeredScore score = example_score();
  score.parts = {guitar_part("Long", notes)};
  for (int width : {20, 40, 57, 80, 200}) {
    FormatOptions layout;
    layout.width = width;
    const std::vector<std::string> lines = lines_of(write_text_tab(score, layout));
    long frets_seen = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!is_tab_row(lines[i])) continue;
      ASSERT_LE(lines[i].size(), static_cast<std::size_t>(width)) << lines[i];
      // Only the first row of a system goes on; its other rows are checked in the loop below and
      // must not be counted twice.
      if (i > 0 && is_tab_row(lines[i - 1])) continue;
      // The first row of a system: the next five have its length, and a
      // number starts in a column only where no row continues a number.
      ASSERT_LE(i + 6, lines.size());
      std::vector<bool> starts(lines[i].size(), false), inside(lines[i].size(), false);
      for (std::size_t r = i; r < i + 6; ++r) {
        ASSERT_EQ(lines[r].size(), lines[i].size()) << lines[r];
        // Index 3 is the first place after a label such as "E4|", so the octave digit isn't taken
        // for a fret. For frets 10 and 5 at one onset, both must start in the same column: a 5 set
        // under the 0 of the 10 would mark that column as start and inside at once.
        for (std::size_t c = 3; c < lines[r].size(); ++c) {
          if (!std::isdigit(static_cast<unsigned char>(lines[r][c]))) continue;
          if (std::isdigit(static_cast<unsigned char>(lines[r][c - 1]))) {
            inside[c] = true;
          } else {
            starts[c] = true;
            ++frets_seen;
          }
        }
      }
      for (std::size_t c = 0; c < starts.size(); ++c) EXPECT_FALSE(starts[c] && inside[c]) << "column " << c;
    }
    // The sum runs over the systems of one width, so a fret lost or doubled at a line break
    // changes it from 400.
    EXPECT_EQ(frets_seen, static_cast<long>(notes.size())) << "width " << width;
  }
}

TEST(TextTabWriter, LongSilencesStayShort) {
  FingeredScore score = example_score();
  // With bars of 384 ticks the second note opens bar 1000001, which leaves bars 2 to 1000000
  // empty: 999999 bars. The third note, at 2^40, adds a far longer gap, so output that grew with
  // the silence would break the size limit.
  score.parts = {guitar_part("Sparse", {{0, 96, 1, 0}, {96LL * 4 * 1000000, 96, 2, 1}, {Tick{1} << 40, 96, 3, 2}})};
  const std::string written = write_text_tab(score, FormatOptions{});
  EXPECT_LT(written.size(), 2000u);
  EXPECT_NE(written.find("999999 bars rest"), std::string::npos) << written;
}

TEST(TextTabWriter, NamesAndTuningsComeOutAsUtf8) {
  FingeredScore score = example_score();
  // The names hold single Latin-1 bytes, which are not valid UTF-8 alone. Byte E9 has to come out
  // as C3 A9, and the control character at the end of the part name has to disappear.
  score.file = "caf\xE9.mid";
  score.title = "Caf\xE9";
  score.composer = "Jos\xE9";
  score.parts = {guitar_part("Gitarre \xFC\x01", {{0, 96, 1, 0}}, {38, 43, 50, 55, 59, 62})};
  score.parts[0].instrument.tuning_name = "open-g";
  score.parts[0].instrument.capo = 2;
  score.parts[0].shift = -12;
  const std::string written = write_text_tab(score, FormatOptions{});
  EXPECT_TRUE(is_valid_utf8(written));
  const std::vector<std::string> lines = lines_of(written);
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[0], "caf\xC3\xA9.mid");
  EXPECT_EQ(lines[1], "Title: Caf\xC3\xA9");
  EXPECT_EQ(lines[2], "Composer: Jos\xC3\xA9");
  EXPECT_EQ(lines[5], "Part 1: Gitarre \xC3\xBC");
  EXPECT_EQ(lines[6], "Tuning: D2 G2 D3 G3 B3 D4 (open-g)");
  EXPECT_EQ(lines[7], "Capo: 2");
  EXPECT_EQ(lines[8], "Transposed: -12 semitones");
  // Rows run from the highest string down, so pitch 62 (D4) labels the first row and pitch 38 (D2)
  // the sixth, five lines below.
  EXPECT_EQ(lines[11].substr(0, 4), "D4|-");
  EXPECT_EQ(lines[16].substr(0, 4), "D2|-");
}

TEST(TextTabWriter, NotesOnOneStringAtOneOnsetAreAllShown) {
  FingeredScore score = example_score();
  // Frets 3 and 5 compete for string 1 at tick 0 and must be drawn side by side, with string 2
  // padded by dashes to the same width. The last note names string 9, which has no row; the rows
  // checked here must be unaffected by it.
  score.parts = {guitar_part("Clash", {{0, 96, 1, 3}, {0, 96, 1, 5}, {0, 96, 2, 1}, {0, 96, 9, 1}})};
  const std::vector<std::string> lines = lines_of(write_text_tab(score, FormatOptions{}));
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[7].substr(0, 8), "E4|-3-5-");
  EXPECT_EQ(lines[8].substr(0, 8), "B3|-1---");
}

TEST(TextTabWriter, BarNumbersAndTheTimeSignatureWhereItChanges) {
  FingeredScore score = example_score();
  // Three quarters and six eighths both last 288 ticks at 96 a quarter, so the bar length stays
  // the same across the change. The note at 2016 is 7 * 288 and therefore opens bar 8.
  score.meter_map = {{0, 3, 4}, {2 * 288, 6, 8}};
  // Bars of 288 ticks, 6/8 from bar 3; bars 5 to 7 are empty and drawn as one.
  score.parts = {guitar_part(
      "G", {{0, 96, 1, 0}, {288, 96, 1, 1}, {576, 96, 1, 3}, {864, 96, 1, 5}, {2016, 96, 1, 7}, {2304, 288, 1, 8}})};
  FormatOptions wide;
  wide.width = 200;
  const std::vector<std::string> lines = lines_of(write_text_tab(score, wide));
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[6].substr(0, 12), "   1 (3/4)  ");
  EXPECT_NE(lines[6].find(" 2 "), std::string::npos) << lines[6];
  EXPECT_NE(lines[6].find(" 3 (6/8) "), std::string::npos) << lines[6];
  EXPECT_NE(lines[6].find(" 5 "), std::string::npos) << lines[6];
  EXPECT_NE(lines[6].find(" 8"), std::string::npos) << lines[6];
  // First and last occurrence coincide, so the signature is written once, at bar 3, and not
  // repeated in the later 6/8 bars.
  EXPECT_EQ(lines[6].find("(6/8)"), lines[6].rfind("(6/8)")) << lines[6];
}

}  // namespace
}  // namespace fretwright::score
