#include "engine/midi_reader.h"

#include <gtest/gtest.h>

#include "tests/engine_harness.h"

namespace fretwright::testing {
namespace {

struct HeaderCase {
  const char* label;
  Bytes bytes;
  bool override_errors;
  std::vector<std::string> reports;  // with the file name as "@"
};

std::string with_name(std::string text, const std::string& name) {
  auto at = text.find('@');
  if (at != std::string::npos) text.replace(at, 1, name);
  return text;
}

TEST(MidiReader, HeaderAndTrackChunkFailures) {
  Bytes one_note_track = track(note_on(0, 64));
  Bytes long_header = {'M', 'T', 'h', 'd', 0, 0, 0, 10, 0, 1, 0, 1, 0, 96, 1, 2, 3, 4};
  append(long_header, one_note_track);
  Bytes format_256 = header(0x0100, 1);
  Bytes three_announced = header(1, 3);
  append(three_announced, track(note_on(0, 64)));
  append(three_announced, track(note_on(0, 65)));
  Bytes riff = {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 1, 0, 0, 0, 96};

  const std::vector<HeaderCase> cases = {
      {"short",
       {'M', 'T', 'h', 'd', 0, 0},
       false,
       {"Can't read MIDI file header from '@'.", "Can't read MIDI header."}},
      {"riff", riff, false, {"Unknown header '52 49 46 46'.  Not MIDI!", "Can't read MIDI header."}},
      {"riff with -o", riff, true, {}},
      {"format 3", header(3, 0), false, {"Invalid MIDI type '3'.\r\n", "Can't read MIDI header."}},
      {"format 01 00", format_256, false, {"Invalid MIDI type '256'.\r\n", "Can't read MIDI header."}},
      {"header length 10",
       long_header,
       false,
       {"Unknown track header '01 02 03 04'.  Not MIDI!", "Can't read MIDI track."}},
      {"more tracks announced",
       three_announced,
       false,
       {"Can't read MIDI track header, status=0.", "Can't read MIDI track."}},
  };
  for (const auto& c : cases) {
    Harness h(Edition::windowed);
    h.settings.override_errors = c.override_errors;
    TempFile file(c.bytes);
    int result = h.run_file(file.path(), file.dir());
    std::vector<std::string> expected;
    for (const auto& r : c.reports) expected.push_back(with_name(r, file.path()));
    EXPECT_EQ(h.reports, expected) << c.label;
    EXPECT_EQ(result, expected.empty() ? 1 : 0) << c.label;
  }
}

TEST(MidiReader, MissingFileNamesItWithLineEnd) {
  Harness h;
  h.engine.output().open_string(&h.text);
  EXPECT_EQ(h.engine.run_conversion(h.settings, "/nonexistent/song.mid"), 0);
  ASSERT_EQ(h.reports.size(), 2u);
  EXPECT_EQ(h.reports[0], "Can't open MIDI file '/nonexistent/song.mid'.\r\n");
  EXPECT_EQ(h.reports[1], "Can't read MIDI header.");
}

TEST(MidiReader, VariableLengthDeltasAndTrackSizeLine) {
  struct Case {
    Bytes delta;
    long expected;
  };
  for (const Case& c : {Case{{0x81, 0x80, 0x80, 0x00}, 0x200000}, Case{{0x7F}, 127}, Case{{0x00}, 0}}) {
    Bytes events = c.delta;
    append(events, {0x90, 64, 64});
    Harness h;
    h.settings.debug = 1;
    h.settings.print_tab = 0;
    ASSERT_EQ(h.run(midi_file({events})), 1);
    EXPECT_NE(h.text.find("n=64,v=64,dt=" + std::to_string(c.expected) + ".\r\n"), std::string::npos) << h.text;
  }

  Bytes events = note_on(0, 64);
  for (int i = 0; i < 97; ++i) append(events, {0, 64, 64});  // running status
  append(events, meta(0, 0x20, {0}));
  ASSERT_EQ(events.size(), 300u);
  Harness h;
  h.settings.debug = 1;
  h.settings.print_tab = 0;
  ASSERT_EQ(h.run(midi_file({events})), 1);
  EXPECT_NE(h.text.find("Track size '00 00 01 2c'.\r\nMIDI: Track len 300.\r\n"), std::string::npos);
  EXPECT_EQ(h.engine.song().total_notes(), 98u);
}

TEST(MidiReader, QuantityCutByChunkOrFile) {
  // Cut by the chunk: the bits so far and a 0 byte; the event ends the track.
  {
    Bytes events = note_on(0, 64);
    append(events, {0x81});
    Harness h;
    h.settings.debug = 1;
    h.settings.print_tab = 0;
    EXPECT_EQ(h.run(midi_file({events})), 1);
    EXPECT_TRUE(h.reports.empty());
  }
  // Cut by the file: end_of_input, the debug line with LF alone, and a premature end.
  {
    Bytes file = header(0, 1);
    append(file, track(note_on(0, 64), 10));
    append(file, {0x81});
    Harness h;
    h.settings.debug = 1;
    EXPECT_EQ(h.run(file), 0);
    EXPECT_NE(h.text.find("Read Var: Invalid variable length value.\n"), std::string::npos);
    EXPECT_EQ(h.reports, std::vector<std::string>{"Premature end of track: 5 bytes to go."});
  }
}

// The reader on its own, from bytes in memory: a chunk is never read past its
// length (0 after it), the file's end gives 255 and sets end_of_input, and a
// data byte where a status may stand is read again.
TEST(MidiReader, ChunkBytesEndsAndPushBack) {
  ConversionSettings settings;
  OutputStream output;
  std::vector<std::string> reports;
  Reporter reporter([&reports](const char* message) { reports.emplace_back(message); }, output);
  MidiReader reader(settings, output, reporter);

  Bytes file = header(1, 2);
  append(file, track({0x40, 0x90, 0x81, 0x00}));
  append(file, {'M', 'T', 'r', 'k', 0, 0, 0, 9, 0x55});  // announces 9 bytes, holds 1
  ASSERT_EQ(reader.open_midi_memory("mem.mid", file), 1);
  EXPECT_EQ(reader.track_count(), 2);
  ASSERT_EQ(reader.read_track_header(), 1);
  EXPECT_EQ(reader.read_status_byte(), 0);  // 0x40 is data: it stays
  EXPECT_EQ(reader.track_bytes_left(), 4);
  EXPECT_EQ(reader.read_byte(), 0x40);
  EXPECT_EQ(reader.read_status_byte(), 0x90);
  EXPECT_EQ(reader.read_var_len(), 0x80u);  // 81 00
  EXPECT_EQ(reader.read_byte(), 0);         // past the chunk
  EXPECT_FALSE(reader.end_of_input());

  ASSERT_EQ(reader.read_track_header(), 1);
  EXPECT_EQ(reader.skip_bytes(5, 0), 255);  // one byte there, then the file ends
  EXPECT_TRUE(reader.end_of_input());
  EXPECT_EQ(reader.read_byte(), 255);
  EXPECT_TRUE(reports.empty());
}

TEST(MidiReader, ZeroLengthTrackAndHugeLengthsReturnAtOnce) {
  Harness h;
  h.settings.print_tab = 0;
  EXPECT_EQ(h.run(midi_file({{}, note_on(0, 60)})), 1);
  EXPECT_EQ(h.engine.song().track_count(), 2u);
  EXPECT_TRUE(h.engine.track_is_empty(0));

  // A system exclusive length of 0x0FFFFFFF in a tiny file: read to the end at once.
  Bytes events = note_on(0, 64);
  append(events, {0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2});
  Bytes file = header(0, 1);
  append(file, track(events, 0x7FFFFFF0));
  Harness big;
  big.settings.print_tab = 0;
  EXPECT_EQ(big.run(file), 1);
  EXPECT_TRUE(big.reports.empty());
  EXPECT_EQ(big.engine.state().end_of_input, 1);
}

}  // namespace
}  // namespace fretwright::testing
