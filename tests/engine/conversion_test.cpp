/*
 * Runs whole conversions on small MIDI files built in memory and checks the text written, the
 * messages reported and the result, which is 1 for success and 0 for failure. A Harness holds the
 * settings, the engine and what the last run produced, so a test sets its options first, runs, and
 * then looks at text and reports. Several tests repeat a run in the windowed edition, because its
 * separators and some of its wording differ from the console's. Others feed broken files or
 * unusable output paths to fix what is still written and what is reported.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/tab_test_support.h"
#include "tests/engine_harness.h"

namespace fretwright::testing {
namespace {

// Builds the part of the file summary that follows the "Filename:" line, with the line breaks and
// padding the engine writes.
std::string summary(const char* type, int tracks, int empty) {
  return std::string("Type:         ") + type + "\r\nTracks:       " + std::to_string(tracks) +
         "\r\nEmpty Tracks: " + std::to_string(empty) + "\r\n\r\n";
}

TEST(Conversion, FileSummary) {
  Harness h;
  TempFile file(midi_file({note_on(0, 64)}, 0));
  ASSERT_EQ(h.run_file(file.path(), file.dir()), 1);
  // Searching backwards from position 0 can match only at the very start, so this means "text
  // begins with".
  EXPECT_EQ(h.text.rfind("Filename:     " + file.path() + "\r\n" + summary("Single Multi-Channel Track", 1, 0), 0), 0u)
      << h.text;

  Harness two;
  // The first track holds a time signature and no notes, so it counts as empty but is still
  // included in the total of two.
  two.run(midi_file({meta(0, 0x58, {3, 2, 24, 8}), note_on(0, 64)}, 1));
  EXPECT_NE(two.text.find(summary("Multiple Simultaneous Tracks", 2, 1)), std::string::npos);
  Harness three;
  three.run(midi_file({note_on(0, 64)}, 2));
  EXPECT_NE(three.text.find(summary("Multiple Independent Tracks", 1, 0)), std::string::npos);
}

// Raw output drops the headings and starts with the tab's blank line. With the tab suppressed, the
// windowed edition still writes one separator and one notice for each track, the empty one
// included, while the console writes nothing at all.
TEST(Conversion, RawTrackOnlyAndSuppressedTab) {
  Harness raw;
  raw.settings.raw_track_only = 1;
  raw.run(midi_file({note_on(0, 64)}));
  EXPECT_EQ(raw.text.find("Filename:"), std::string::npos);
  EXPECT_EQ(raw.text.find("Track 1:"), std::string::npos);
  EXPECT_EQ(raw.text.rfind("\r\n", 0), 0u);

  Harness windowed(Edition::windowed);
  windowed.settings.print_tab = 0;
  ASSERT_EQ(windowed.run(midi_file({note_on(0, 64), {}, note_on(0, 60)})), 1);
  const std::string skip = std::string(1, track_separator) + "Skipping Track.\r\n";
  EXPECT_EQ(windowed.text, skip + skip + skip);

  Harness console;
  console.settings.print_tab = 0;
  console.run(midi_file({note_on(0, 64), {}, note_on(0, 60)}));
  EXPECT_EQ(console.text, "");
}

TEST(Conversion, WindowedSeparatorsAndEmptyTrackSection) {
  Harness h(Edition::windowed);
  // The first track has only a tempo event. It gets a separator with nothing after it, so the
  // second track's separator follows at once.
  ASSERT_EQ(h.run(midi_file({meta(0, 0x51, {7, 0xA1, 0x20}), note_on(0, 64)})), 1);
  auto first = h.text.find(track_separator);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(h.text[first + 1], track_separator);  // the empty first track
  EXPECT_NE(h.text.find("Track 2:", first), std::string::npos);
}

// The suggestion is the step that brings the lowest note to the lowest open string, 52 in tuning
// 0: a lowest note of 40 gives 52 - 40 = 12. A transposition already set is counted, so 52 raised
// by 3 is 55 and gives -3, though the note is printed with its pitch in the file. In tuning 1 a
// lowest note of 50 needs no change.
TEST(Conversion, NoteRangeAnalysis) {
  struct Case {
    int tuning;
    int transpose;
    int lowest;
    const char* suggestion;
  };
  const std::vector<Case> cases = {
      {0, 0, 40, "Lowest note is low!  Suggest option: '-t 12'.\r\n"},
      {0, 0, 52, "Suggestion: No transpose values needed.\r\n"},
      {0, 0, 64, "Lowest note isn't low.  Suggest option: '-t -12'.\r\n"},
      {0, 3, 52, "Lowest note isn't low.  Suggest option: '-t -3'.\r\n"},
      {1, 0, 50, "Suggestion: No transpose values needed.\r\n"},
  };
  for (const auto& c : cases) {
    Harness h;
    // Without the tab the analysis is the console's whole output, so the text can be compared in
    // full.
    h.settings.print_tab = 0;
    h.settings.suggest_transpose = 1;
    h.settings.tuning = static_cast<std::int16_t>(c.tuning);
    h.settings.transpose = static_cast<std::int8_t>(c.transpose);
    Bytes events = note_on(0, 88);
    append(events, note_on(0, c.lowest));
    h.run(midi_file({events}));
    std::string expected = std::string("Notes:\r\n------\r\n\r\nLowest note:  ") +
                           note_name(static_cast<unsigned>(c.lowest)) + ".\r\nHighest note: E7.\r\n" + c.suggestion +
                           "\r\n";
    EXPECT_EQ(h.text, expected);
  }
  Harness windowed(Edition::windowed);
  windowed.settings.print_tab = 0;
  windowed.settings.suggest_transpose = 1;
  windowed.run(midi_file({note_on(0, 52)}));
  EXPECT_NE(
      windowed.text.find("Lowest note:  E4'.\r\nHighest note: E4'.\r\nSuggest: No transpose option necessary.\r\n"),
      std::string::npos);
  // No notes at all: 255 and 0.
  Harness empty;
  // The range starts at 255 and 0 so that the first note would replace both. With no notes these
  // values are printed as they are: 255 is 21 octaves and 3 semitones, D#21, and the suggestion is
  // 52 - 255 = -203.
  empty.settings.print_tab = 0;
  empty.settings.suggest_transpose = 1;
  empty.run(midi_file({{}}));
  EXPECT_NE(
      empty.text.find("Lowest note:  D#21.\r\nHighest note: C0.\r\nLowest note isn't low.  Suggest option: '-t -203'."),
      std::string::npos);
}

TEST(Conversion, VersionLineAndTemporaryFile) {
  Harness h(Edition::windowed);
  h.settings.show_version = 1;
  // Only the folder of this empty file is used.
  TempFile dir({});
  h.engine.set_temporary_file_name(dir.dir() + "/fretzxx.tmp");
  // The missing MIDI file does not matter: asking for the version writes one line to the temporary
  // file and counts as a success.
  EXPECT_EQ(h.engine.run_conversion(h.settings, "/nonexistent.mid"), 1);
  std::FILE* f = std::fopen(h.engine.temporary_file_name().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Zeroed, and filled to one byte less than its size, so that the text read stays terminated.
  char buffer[200] = {};
  std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  EXPECT_STREQ(buffer, "\r\nThis is version 2.1 of FRETWRIGHT, completed 05/18/95.\r\n");

  Harness blocked(Edition::windowed);
  TempFile midi(midi_file({note_on(0, 60)}));
  blocked.engine.set_temporary_file_name("/nonexistent-folder/fretzxx.tmp");
  EXPECT_EQ(blocked.engine.run_conversion(blocked.settings, midi.path()), 0);
  EXPECT_EQ(blocked.reports, std::vector<std::string>{"Can't open temporary MIDI output file."});

  // A temporary file that takes nothing: the run reports it and fails, so the
  // window does not load what was never written.
  for (const std::int16_t version : {std::int16_t{0}, std::int16_t{1}}) {
    Harness full(Edition::windowed);
    full.settings.show_version = version;
    // This Linux device can be opened but refuses each write for lack of space, so the failure
    // comes later than in the blocked case above. The version line and a real conversion are both
    // tried, as both must notice it.
    full.engine.set_temporary_file_name("/dev/full");
    EXPECT_EQ(full.engine.run_conversion(full.settings, midi.path()), 0);
    EXPECT_EQ(full.reports, std::vector<std::string>{"Can't write to '/dev/full': No space left on device."});
  }
}

TEST(Conversion, FailuresAndSecondRunStartsAfresh) {
  // A file cut inside a delta time of track 2.
  Bytes file = header(1, 2);
  append(file, track(note_on(0, 60)));
  // The chunk announces 20 bytes but holds 5: four for the note and 0x83, whose high bit promises
  // another delta byte. That leaves the 15 reported.
  append(file, track(note_on(0, 62), 20));
  append(file, {0x83});
  Harness h(Edition::windowed);
  EXPECT_EQ(h.run(file), 0);
  EXPECT_EQ(h.reports, std::vector<std::string>{"Premature end of track: 15 bytes to go."});

  // A format passed by -o: the summary reports the unknown type after its first line.
  Harness odd;
  // The override lets format 7 past the header check, yet the run still fails when the summary has
  // no name for the type. By then the "Filename:" line has been written.
  odd.settings.override_errors = 1;
  EXPECT_EQ(odd.run(midi_file({note_on(0, 60)}, 7)), 0);
  EXPECT_EQ(odd.reports, std::vector<std::string>{"Unknown MIDI file type '7'."});
  EXPECT_EQ(odd.text.find("Type:"), std::string::npos);
  EXPECT_EQ(odd.text.rfind("Filename:", 0), 0u);

  // A file that ends inside an event's data: the tracks read are written, the
  // missing ones reported.
  Bytes cut = header(1, 3);
  append(cut, track(note_on(0, 60)));
  // The note lacks its velocity byte. Track 2 still counts as read, so the first one reported
  // missing is track 3, and the run succeeds.
  append(cut, track({0x00, 0x90, 62}, 10));
  Harness partial(Edition::windowed);
  EXPECT_EQ(partial.run(cut), 1);
  EXPECT_EQ(partial.reports, std::vector<std::string>{"Can't find track 3 !"});
  // Only the first missing track is reported, however many the header announces.
  Bytes many = header(1, 500);
  append(many, track(note_on(0, 60)));
  append(many, track({0x00, 0x90, 62}, 10));
  Harness storm(Edition::windowed);
  EXPECT_EQ(storm.run(many), 1);
  EXPECT_EQ(storm.reports, std::vector<std::string>{"Can't find track 3 !"});
  // The missing tracks keep their separators, one for each of the 500 announced, even though only
  // one message is shown.
  EXPECT_EQ(std::count(storm.text.begin(), storm.text.end(), track_separator), 500);

  // The first run leaves a range of 40 to 90 and two tracks. If any of it survived, the second run
  // could not end with 60 as both lowest and highest note and a single track.
  Harness again;
  again.settings.suggest_transpose = 1;
  again.settings.print_tab = 0;
  again.run(midi_file({note_on(0, 40), note_on(0, 90)}));
  again.run(midi_file({note_on(0, 60)}));
  EXPECT_EQ(again.engine.state().lowest_note, 60);
  EXPECT_EQ(again.engine.state().highest_note, 60);
  EXPECT_EQ(again.engine.song().track_count(), 1u);
}

// Division 1 and 6/8 make a measure of 3 ticks: 16,505 ticks of music in each
// of four tracks draw 22,000 bar columns from a 1.5 KB file. Every one of them
// is drawn (the run's bar budget is for broken files only).
TEST(Conversion, EveryBarOfALongSparseFile) {
  std::vector<Bytes> tracks;
  std::uint32_t ticks = 0;
  for (int t = 0; t < 4; ++t) {
    // Only the first track carries the 6/8 signature; the others take it over from the track
    // before.
    Bytes events = t == 0 ? meta(0, 0x58, {6, 3, 24, 8}) : Bytes{};
    ticks = 0;
    append(events, note_on(0, 52));
    for (int n = 1; n < 75; ++n) {  // running status
      // Deltas run from 221 to 227, too large for one byte, so each takes two. With pitch and
      // velocity that is four bytes a note for more than 70 bars of music.
      const std::uint32_t delta = 221 + static_cast<std::uint32_t>(n % 7);
      append(events, var_len(delta));
      append(events, {52 + n % 24, 64});
      ticks += delta;
    }
    append(events, end_of_track());
    tracks.push_back(events);
  }
  const Bytes file = midi_file(tracks, 1, 1);
  ASSERT_LT(file.size(), 1600u);
  ASSERT_GE(ticks, 16505u);
  Harness h;
  h.settings.raw_track_only = 1;
  ASSERT_EQ(h.run(file), 1);
  // Bars in the first row of each tab line: "| |" inside a line, and "|  "
  // ending one line, whose "  |" opening the next is the same bar.
  std::size_t bars = 0;
  // Bars cross all six strings, so only the first row after a blank line is counted. Cells are
  // three characters wide, hence the step of 3.
  bool first_row = true;
  for (const std::string& line : lines_of(h.text)) {
    if (line.empty()) {
      first_row = true;
      continue;
    }
    if (!first_row) continue;
    first_row = false;
    for (std::size_t c = 0; c + 3 <= line.size(); c += 3) {
      const std::string cell = line.substr(c, 3);
      if (cell == "| |" || cell == "|  ") ++bars;
    }
  }
  // The 74 deltas add up to 16,574 ticks in each track, which is 5,524 full measures of 3 ticks
  // and 22,096 bars in all. The two ticks left over draw no bar.
  EXPECT_EQ(bars, 4u * (ticks / 3));
  EXPECT_NE(h.text.find("--|\r\n"), std::string::npos);
}

// The track length is 4 because a note with delta 0 takes one byte each for delta, status, pitch
// and velocity. The "In loop" line belongs to the console edition alone.
TEST(Conversion, DebugTraceFrame) {
  Harness h;
  h.settings.debug = 1;
  h.settings.print_tab = 0;
  h.run(midi_file({note_on(0, 60)}, 0));
  EXPECT_EQ(h.text.rfind("MIDI: type 0.\r\nMIDI: tracks 1.\r\nMIDI: division 96.\r\nMIDI: track 1.\r\n"
                         "Track size '00 00 00 04'.\r\nMIDI: Track len 4.\r\n",
                         0),
            0u)
      << h.text;
  EXPECT_NE(h.text.find("In loop with 0 bytes to read.\nTotal track time: 0.\r\nDivision = 96.\r\n"),
            std::string::npos);
  Harness windowed(Edition::windowed);
  windowed.settings.debug = 1;
  windowed.settings.print_tab = 0;
  windowed.run(midi_file({note_on(0, 60)}, 0));
  EXPECT_EQ(windowed.text.find("In loop"), std::string::npos);
}

}  // namespace
}  // namespace fretwright::testing
