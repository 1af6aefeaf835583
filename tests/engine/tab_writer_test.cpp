/*
 * Compares the text of printed tracks with expected lines, character by character. Songs built
 * note by note in a TabFixture go through placement into the writer. Two of the same tracks are
 * also sent as MIDI bytes through the engine, so that the wiring is held to the same text as the
 * writer alone. The expected texts rely on columns three characters wide and on rows that run from
 * the highest string to the lowest.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/tab_test_support.h"
#include "tests/engine_harness.h"

namespace fretwright::testing {
namespace {

// Pitch 64 is 2 above the open fourth string, 62, so the 2 stands in the fourth row. The nine
// characters of a row are three columns: start, note and end.
const char one_note_block[] =
    "Track 1:\r\n"
    "Time Signature: 4/4.\r\n"
    "\r\n"
    "|-------|\r\n"
    "|Z-----Z|\r\n"
    "|O-----O|\r\n"
    "|R--2--R|\r\n"
    "|V-----V|\r\n"
    "|-------|\r\n"
    "\r\n";

TEST(TabWriter, OneNoteTrack) {
  TabFixture f;
  f.add_track();
  f.add_note(0, 64);
  EXPECT_EQ(f.print(), one_note_block);
  EXPECT_TRUE(f.reports.empty());
}

TEST(TabWriter, OneNoteTrackThroughTheRun) {
  Harness h;
  Bytes events = note_on(0, 64);
  append(events, end_of_track());
  EXPECT_EQ(h.run(midi_file({events}, 0)), 1);
  // The run writes a summary before the tracks. Only what follows its last line is compared, so
  // changes further up in the summary do not matter here; the run itself adds one empty line after
  // the track.
  const std::string summary_end = "Empty Tracks: 0\r\n\r\n";
  const auto at = h.text.find(summary_end);
  ASSERT_NE(at, std::string::npos) << h.text;
  EXPECT_EQ(h.text.substr(at + summary_end.size()), std::string(one_note_block) + "\r\n");
}

TEST(TabWriter, ChannelRowInHexadecimal) {
  TabFixture f;
  f.settings.show_channel_line = 1;
  f.add_track();
  f.add_note(0, 64, 10);
  f.add_note(96, 65, 15);
  const auto lines = lines_of(f.print());
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[6], "|R--2--3--R|");
  EXPECT_EQ(lines[9], "    A  F    ");
  EXPECT_EQ(lines[10], "");
}

// The first column is a chord with one fret a string: 72-71=1, 67-67=0, 64-62=2 and 60-57=3. A 4/4
// bar at 96 ticks a quarter holds 384, so the note at tick 384 opens the second bar. The step of
// 192 before the last note gets no wider gap than a step of 96.
const char full_example_line[] =
    "|--------------| |-----------|\r\n"
    "|Z--1----------| |----0--1--Z|\r\n"
    "|O--0--------0-| |-2--------O|\r\n"
    "|R--2--2--3----| |----------R|\r\n"
    "|V--3----------| |----------V|\r\n"
    "|--------------| |-----------|\r\n"
    "    0  0  0  0     1  0  0    \r\n"
    "          C                   \r\n"
    "    C                         \r\n"
    "\r\n";

void show_all_rows(ConversionSettings& settings) {
  settings.show_channel_line = 1;
  settings.show_special_line = 1;
  settings.show_chord_line = 1;
}

TEST(TabWriter, FullExampleWithChordChannelAndSpecialRows) {
  TabFixture f;
  show_all_rows(f.settings);
  f.settings.raw_track_only = 1;
  f.add_track();
  // Delta 0 puts the four notes into one column, where they can be recognised as a chord.
  for (int pitch : {60, 64, 67, 72}) f.add_note(0, static_cast<std::uint8_t>(pitch));
  f.add_note(96, 64);
  f.add_note(96, 65, 0, 'C');
  f.add_note(96, 67);
  f.add_note(96, 69, 1);
  f.add_note(96, 71);
  f.add_note(192, 72);
  EXPECT_EQ(f.print(), std::string("\r\n") + full_example_line);
}

TEST(TabWriter, FullExampleThroughTheRun) {
  Harness h;
  show_all_rows(h.settings);
  h.settings.raw_track_only = 1;
  Bytes events;
  for (int pitch : {60, 64, 67, 72}) append(events, note_on(0, pitch));
  append(events, note_on(96, 64));
  append(events, note_on(96, 65));
  append(events, {0, 0xB0, 7, 100});  // a control change marks the note before it
  append(events, note_on(96, 67));
  append(events, note_on(96, 69, 64, 1));
  append(events, note_on(96, 71));
  append(events, note_on(192, 72));
  append(events, end_of_track());
  EXPECT_EQ(h.run(midi_file({events}, 0)), 1);
  // Raw output has no summary, but the chord diagrams still follow. In them o is an open string, x
  // an unplayed one and X a fret counted from the left: the C has frets 1, 2 and 3 on strings 2, 4
  // and 5, as in the tab.
  EXPECT_EQ(h.text, std::string("\r\n") + full_example_line + "\r\n" +
                        "Chords:\r\n\r\n C :\r\no|------\r\n |X-----\r\no|------\r\n |-X----\r\n |--X---\r\n"
                        "x|------\r\n\r\n\r\n");
}

TEST(TabWriter, HeaderLines) {
  TabFixture f;
  f.add_track();  // empty: writes nothing
  TrackRecord& track = f.add_track(6, 8);
  std::strcpy(track.name, "Lead");
  std::strcpy(track.copyright, "(c) 1995");
  std::strcpy(track.text, "Verse");
  std::strcpy(track.instrument, "Nylon");
  std::strcpy(track.lyric, "not shown");
  f.add_note(0, 64);
  EXPECT_EQ(f.print(0), "");
  // An empty track writes nothing but keeps its number, so index 1 prints as Track 2.
  const auto lines = lines_of(f.print(1));
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8),
            (std::vector<std::string>{"Track 2:", "Name: Lead.", "Copyright Notice: (c) 1995.", "Text: Verse.",
                                      "Instrument: Nylon.", "Time Signature: 6/8.", "", "|-------|"}));

  f.settings.raw_track_only = 1;
  // Raw output drops the headings but keeps the empty line before the tab.
  EXPECT_EQ(f.print(1), std::string(one_note_block).substr(std::strlen("Track 1:\r\nTime Signature: 4/4.\r\n")));
}

TEST(TabWriter, MissingTrackIsReported) {
  TabFixture f;
  f.add_track();
  f.add_note(0, 64);
  // Reports count tracks from 1 as the headings do: index 2 is named track 3, and -1 is track 0.
  EXPECT_EQ(f.print(2), "");
  EXPECT_EQ(f.print(-1), "");
  EXPECT_EQ(f.reports, (std::vector<std::string>{"Can't find track 3 !", "Can't find track 0 !"}));
}

TEST(TabWriter, CellTexts) {
  TabFixture f;
  f.settings.raw_track_only = 1;
  f.add_track();
  f.add_note(0, 83);    // fret 7 on string 1
  f.add_note(96, 88);   // fret 12 on string 1
  f.add_note(96, 40);   // too low ...
  f.add_note(0, 64);    // ... and a fret on string 5 that the label hides
  f.add_note(96, 100);  // no fret ...
  f.add_note(0, 72);    // ... and a fret on string 3 that the label hides
  // Fret 12 takes the closing dash of its cell, so the columns stay aligned. A pitch below 52 puts
  // its ? in the bottom row, one too high in the top row, and the rest of that column stays blank.
  EXPECT_EQ(lines_of(f.print()),
            (std::vector<std::string>{"", "|---7--12----?---|", "|Z--------------Z|", "|O--------------O|",
                                      "|R--------------R|", "|V--------------V|", "|---------?------|", ""}));
}

TEST(TabWriter, LineWidthFollowsTabLineCount) {
  for (int count : {1, 10, 26, 80}) {
    TabFixture f;
    f.settings.tab_line_count = static_cast<std::int16_t>(count);
    f.settings.raw_track_only = 1;
    f.add_track(100, 4);  // no bars for these notes
    for (int i = 0; i < 200; ++i) f.add_note(i == 0 ? 0 : 24, 76);
    // A count of 1 is raised to 2 columns, which makes lines of 6 characters; 80 gives 240.
    const int width = std::max(2, count) * 3;
    const auto lines = lines_of(f.print());
    std::size_t rows = 0, full_rows = 0;
    for (const std::string& line : lines) {
      if (line.empty()) continue;
      ++rows;
      EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << count;
      EXPECT_EQ(line.size() % 3, 0u) << count;
      if (line.size() == static_cast<std::size_t>(width)) ++full_rows;
    }
    EXPECT_EQ(rows % 6, 0u) << count;
    EXPECT_GE(full_rows, rows - 6) << count;  // only the last line may be shorter
  }
}

TEST(TabWriter, UnknownLabelStopsTheLine) {
  TabFixture f;
  f.settings.show_channel_line = 1;
  f.settings.wait_for_return = 1;
  int waits = 0;
  f.writer.set_wait_for_return([&waits] { ++waits; });
  TabColumn columns[2] = {};
  columns[0].info_label = LABEL_TRACK_START;
  columns[1].info_label = LABEL_EMPTY;  // never written by placement
  // The bad label ends the line in its first row: the start column already written stays, no line
  // end follows, and the result 0 comes back before any wait.
  EXPECT_EQ(f.writer.write_tab_line(TabLine{columns, 9, true}), 0);
  EXPECT_EQ(f.written(), "|--");
  EXPECT_EQ(f.reports, std::vector<std::string>{"Unknown internal info label 131."});
  EXPECT_EQ(waits, 0);
}

TEST(TabWriter, WaitsForReturnAfterEachTabLine) {
  for (bool wait : {false, true}) {
    TabFixture f;
    f.settings.wait_for_return = wait;
    f.settings.tab_line_count = 10;
    std::vector<std::size_t> written_at_wait;
    f.writer.set_wait_for_return([&] {
      // The stream may still hold text back; without the flush the size would not show what was
      // written before the wait.
      f.output.flush();
      written_at_wait.push_back(f.text.size());
    });
    f.add_track();
    // Twelve notes with the start and end columns need more than 10 columns, so the track takes
    // two tab lines and two waits.
    for (int i = 0; i < 12; ++i) f.add_note(i == 0 ? 0 : 24, 76);
    const std::string text = f.print();
    if (!wait) {
      EXPECT_TRUE(written_at_wait.empty());
      continue;
    }
    // After the whole tab line, its empty line included.
    ASSERT_EQ(written_at_wait.size(), 2u);
    EXPECT_EQ(text.substr(written_at_wait[0] - 4, 4), "\r\n\r\n");
    EXPECT_EQ(written_at_wait[1], text.size());
  }
  TabFixture f;  // no wait function: nothing happens
  f.settings.wait_for_return = 1;
  f.add_track();
  f.add_note(0, 64);
  EXPECT_EQ(f.print(), one_note_block);
}

}  // namespace
}  // namespace fretwright::testing
