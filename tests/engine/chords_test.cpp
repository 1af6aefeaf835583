/*
 * Checks how chords are recognised from tab columns, printed under the tab and collected into a
 * summary. Some tests hand a column straight to recognise_chord; others add notes to a TabFixture
 * and print, so that the columns come from the notes' placement on the strings. Both ways mark the
 * chord as seen, and print_chord_summary lists what has been marked up to then. Recognition or
 * printing therefore has to come before the summary.
 */
#include "engine/chords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "tests/engine/tab_test_support.h"

namespace fretwright::testing {
namespace {

// Open is fret 0, a sounding string; none is a marker that column_with turns into NO_FRET, a
// silent one.
constexpr int open = 0;
constexpr int none = -1;

// Frets run from the highest string to the lowest, in the order of the diagram rows. Strings left
// out stay silent, and at most six frets may be given.
TabColumn column_with(std::initializer_list<int> frets, std::uint8_t label = LABEL_NOTE) {
  TabColumn column{{NO_FRET, NO_FRET, NO_FRET, NO_FRET, NO_FRET, NO_FRET}, label, 0, ' '};
  int s = 0;
  for (int fret : frets) column.frets[s++] = fret == none ? NO_FRET : static_cast<std::uint8_t>(fret);
  return column;
}

// A chord needs all its notes and no others, though doubling is allowed. The seventh recognised
// lies eleven semitones above the root: C E G B is " C7", while C E G B flat gives three blanks.
TEST(Chords, RecognitionOfColumns) {
  struct Case {
    TabColumn column;
    const char* name;
  };
  const Case cases[] = {
      {column_with({open, 1, open, 2, 3, none}), " C "},
      {column_with({open, 1, open, 2, 3, 3}), " C "},     // G doubled
      {column_with({open, 1, open, 2, 3, open}), " C "},  // E doubled
      {column_with({open, 1, open, 2, 3, 1}), "   "},     // F as well
      {column_with({open, 1, none, 2, 3, none}), "   "},  // no G
      {column_with({open}), "   "},
      {column_with({open, open}), "   "},
      {column_with({open, open, open, none, 3, none}), " C7"},  // C E G B
      {column_with({open, none, 3, 5, 3, none}), "   "},        // C E G B flat
      {column_with({none, open, none, 1, 3, 3}), "Cm7"},        // C E flat G B
      {column_with({none, none, 3, 1, 3, 3}), "   "},           // C E flat G B flat
      {column_with({2, 3, 2, 4, 5, none}), " D "},              // the C shape two frets up
      {column_with({2, 3, 2, open, open, open}), "   "},        // D in drop D: the open string counts as E
      {column_with({open, 1, 1, none, 4, none}), "C#m7"},
      {column_with({open, 1, open, 2, 3, none}, LABEL_TOO_LOW), " C "},  // the label plays no part
      {column_with({}, LABEL_BAR), "   "},
  };
  for (const Case& c : cases) {
    TabFixture f;
    // The lowest string is set to 50 instead of 52, which would turn the open string of the drop D
    // case into a D and make a D major chord. The blank name expected there shows that this tuning
    // is ignored.
    f.tuning = {76, 71, 67, 62, 57, 50};  // never used for recognition
    char name[5];
    f.chords.recognise_chord(c.column, name);
    EXPECT_STREQ(name, c.name) << c.name;
  }
}

// Index 0 is C and 37 is C#m7. Marks add up from call to call until clear_chords_seen, and the
// third column, which is no chord, adds none.
TEST(Chords, RecognitionMarksTheChordSeen) {
  TabFixture f;
  char name[5];
  f.chords.recognise_chord(column_with({open, 1, open, 2, 3, none}), name);
  f.chords.recognise_chord(column_with({open, 1, 1, none, 4, none}), name);
  f.chords.recognise_chord(column_with({open, 1, open, 2, 3, 1}), name);
  for (int i = 0; i < chord_count; ++i)
    EXPECT_EQ(f.chords.chord_seen()[static_cast<std::size_t>(i)], i == 0 || i == 37 ? 1 : 0) << i;
  f.chords.clear_chords_seen();
  for (int i = 0; i < chord_count; ++i) EXPECT_EQ(f.chords.chord_seen()[static_cast<std::size_t>(i)], 0) << i;
}

TEST(Chords, FourCharacterNameTakesASecondRow) {
  TabFixture f;
  f.settings.show_chord_line = 1;
  f.settings.raw_track_only = 1;
  f.add_track();
  for (int pitch : {76, 72, 68, 61}) f.add_note(0, static_cast<std::uint8_t>(pitch));  // C#m7 as in the table
  // A delta of 96 starts a new column; the notes with delta 0 join the column before them. So the
  // first four notes form one chord and the next three another.
  f.add_note(96, 67);
  f.add_note(0, 64);
  f.add_note(0, 72);  // C major
  const auto lines = lines_of(f.print());
  // One line more than the nine of a tab without four-character names. A column is three
  // characters wide, so "C#m" fills its cell and the "7" drops to the row below, under the "m".
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[1], "|---0------|");
  EXPECT_EQ(lines[7], "   C#m C    ");
  EXPECT_EQ(lines[8], "     7      ");
}

// Pitch 64 lands on the fourth string at fret 2, since 62 + 2 = 64. A single note is no chord, so
// the name row is there but blank.
TEST(Chords, OneRowWithoutFourCharacterNames) {
  TabFixture f;
  f.settings.show_chord_line = 1;
  f.settings.raw_track_only = 1;
  f.add_track();
  f.add_note(0, 64);
  const auto lines = lines_of(f.print());
  EXPECT_EQ(lines, (std::vector<std::string>{"", "|-------|", "|Z-----Z|", "|O-----O|", "|R--2--R|", "|V-----V|",
                                             "|-------|", "         ", ""}));
}

TEST(Chords, SummaryOfOneChord) {
  TabFixture f;
  char name[5];
  f.chords.recognise_chord(column_with({open, 1, open, 2, 3, none}), name);
  f.chords.print_chord_summary(f.output);
  EXPECT_EQ(f.written(),
            "Chords:\r\n\r\n"
            " C :\r\n"
            "o|------\r\n"
            " |X-----\r\n"
            "o|------\r\n"
            " |-X----\r\n"
            " |--X---\r\n"
            "x|------\r\n"
            "\r\n"
            "\r\n");
}

// The heading is printed even when nothing was recognised.
TEST(Chords, SummaryWithoutChords) {
  TabFixture f;
  f.chords.print_chord_summary(f.output);
  EXPECT_EQ(f.written(), "Chords:\r\n\r\n  None.\r\n\r\n");
}

TEST(Chords, SummaryListsEachChordOnceInTableOrder) {
  TabFixture f;
  f.settings.show_chord_line = 1;
  f.settings.raw_track_only = 1;
  f.add_track();
  // Am7 (A C E G#), then C twice, then Cm (C E flat G).
  for (int pitch : {57, 64, 68, 72}) f.add_note(0, static_cast<std::uint8_t>(pitch));
  for (int i = 0; i < 2; ++i) {
    f.add_note(96, 60);
    f.add_note(0, 64);
    f.add_note(0, 67);
  }
  f.add_note(96, 60);
  f.add_note(0, 63);
  f.add_note(0, 67);
  // Printing has to come first: nothing else in this test recognises the columns and marks their
  // chords.
  f.print();
  f.chords.print_chord_summary(f.output);
  std::vector<std::string> names;
  for (const std::string& line : lines_of(f.written())) {
    // A name line is at least three characters and a colon, which picks out the titles and leaves
    // diagram rows and blank lines behind. "Chords:" would pass the same test, so it is excluded
    // by name.
    if (line.size() >= 4 && line.back() == ':' && line != "Chords:") names.push_back(line);
  }
  // Am7 was played first but comes last, and C, played twice, appears once: the order is the
  // table's and not that of the music.
  EXPECT_EQ(names, (std::vector<std::string>{" C :", " Cm:", "Am7:"}));
}

// An X at the fourth dash means fret 4 and at the fifth fret 5; silent strings show "x" at the
// left. Unlike the lookup's diagram, the summary has no line of string numbers.
TEST(Chords, SummaryDiagramRows) {
  TabFixture f;
  char name[5];
  f.chords.recognise_chord(column_with({none, 4, 4, 5, none, 4}), name);  // G#m7 as its diagram shows it
  f.chords.print_chord_summary(f.output);
  EXPECT_EQ(lines_of(f.written()), (std::vector<std::string>{"Chords:", "", "G#m7:", "x|------", " |---X--", " |---X--",
                                                             " |----X-", "x|------", " |---X--", "", ""}));
}

}  // namespace
}  // namespace fretwright::testing
