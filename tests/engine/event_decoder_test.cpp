/*
 * Checks how the bytes of a MIDI track become stored notes, marks, texts and time signatures. Each
 * test writes out the events byte by byte or with small builders, wraps them into a file through
 * read_track, and then looks at the song, the debug trace and the reports. Tab printing is off
 * throughout, so the text holds little besides the trace. The last tests feed in bytes that fit no
 * event, with and without the override, and fix where reading stops or picks up again.
 */
#include <gtest/gtest.h>

#include "tests/engine_harness.h"

namespace fretwright::testing {
namespace {

// Reads one track of `events` (print_tab off) and returns the harness.
std::unique_ptr<Harness> read_track(const Bytes& events, bool debug = false, bool override_errors = false) {
  // The harness is returned whole because the song and the trace belong to it. Pointers taken from
  // song() are good only while it lives.
  auto h = std::make_unique<Harness>();
  h->settings.print_tab = 0;
  h->settings.debug = debug;
  h->settings.override_errors = override_errors;
  h->run(midi_file({events}));
  return h;
}

std::vector<NoteNode> notes_of(const Harness& h, int track = 0) {
  auto span = h.engine.song().notes_of(*h.engine.song().track(static_cast<std::size_t>(track)));
  // Copies the notes out of the song, so the result may outlive the harness.
  return {span.begin(), span.end()};
}

TEST(EventDecoder, RunningStatusAndVelocityZero) {
  // The second event has no status byte: 0x60 is its delta of 96, and 0x3C and 0x00 are read as a
  // note on under the 0x90 before it. Velocity 0 ends a note, so nothing is stored and the 96
  // ticks stay in pending_delta.
  Bytes events = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x3C, 0x00};
  auto h = read_track(events, true);
  auto notes = notes_of(*h);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].pitch, 60);
  EXPECT_EQ(notes[0].channel, 0);
  EXPECT_EQ(h->engine.state().pending_delta, 96);
  EXPECT_NE(h->text.find("MIDI: NOTE On: chan 0: n=60,v=0,dt=96.\r\nDone reading note.\r\n"), std::string::npos);

  // Status 0x99 is a note on for channel 9, and the second note inherits both through running
  // status. Its velocity is not zero, so it is stored with its delta of 96.
  auto second = read_track({0x00, 0x99, 0x3C, 0x40, 0x60, 0x40, 0x50}, true);
  notes = notes_of(*second);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1].delta, 96);
  EXPECT_EQ(notes[1].pitch, 64);
  EXPECT_EQ(notes[1].channel, 9);
  EXPECT_NE(second->text.find("MIDI: NOTE On: chan 9: n=64,v=80,dt=96.\r\nCH = 9.\r\nDone reading note.\r\n"),
            std::string::npos);
}

// An event that is not a note leaves a letter on the note stored before it. The later note keeps
// its blank, and a program change ahead of the first note has nothing to mark.
TEST(EventDecoder, ControllerMarksGoOnTheLastStoredNote) {
  struct Case {
    Bytes event;
    char mark;
  };
  const std::vector<Case> cases = {
      {{0x00, 0xA0, 60, 10}, 'A'}, {{0x00, 0xB0, 7, 100}, 'C'},  {{0x00, 0xC0, 25}, 'P'},
      {{0x00, 0xD0, 5}, 'V'},      {{0x00, 0xE0, 0, 0x40}, 'W'},
  };
  for (const auto& c : cases) {
    Bytes events = {0x00, 0xC0, 1};  // before any note: marks nothing
    append(events, note_on(0, 60));
    append(events, c.event);
    append(events, note_on(10, 62));
    auto h = read_track(events);
    auto notes = notes_of(*h);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].mark, c.mark);
    EXPECT_EQ(notes[1].mark, ' ');
  }
  // A note has room for one mark: the controller's 'C' replaces the 'P' of the program change.
  Bytes events = note_on(0, 60);
  append(events, {0x00, 0xC0, 5, 0x00, 0xB0, 1, 2});
  EXPECT_EQ(notes_of(*read_track(events))[0].mark, 'C');
}

// The low half of a status byte is the channel, so 0xB3 prints as 3. The wheel's two bytes carry
// seven bits each, low part first: 0x40 * 128 + 0 = 8192, the centre position. Controller values
// are printed in hexadecimal, program numbers in decimal.
TEST(EventDecoder, ChannelEventDebugLines) {
  Bytes events = {0x00, 0xE0, 0x00, 0x40, 0x00, 0xB3, 0x07, 0x7F, 0x00, 0xC2, 0x19,
                  0x00, 0xD1, 0x05, 0x00, 0xA0, 1,    2,    0x00, 0x85, 60,   64};
  auto h = read_track(events, true);
  for (const char* line : {"MIDI: Pitch wheel: 0,8192.\r\nDone reading note.\r\n",
                           "MIDI: Control change: c=3, 7,7f.\r\n", "MIDI: Program change: 2,25.\r\n",
                           "MIDI: pressure: 1,5.\r\n", "After touch.\r\n", "MIDI: NOTE Off: chan 5: 60,64.\r\n"}) {
    EXPECT_NE(h->text.find(line), std::string::npos) << line;
  }
}

TEST(EventDecoder, TextEventsAreCleaned) {
  auto word = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  std::string long_name(150, 'n');
  // Running through the alphabet makes each position recognisable, so a cut in the wrong place
  // would show.
  for (int i = 0; i < 150; ++i) long_name[static_cast<std::size_t>(i)] = static_cast<char>('a' + i % 26);
  // name with trailing blanks
  {
    Bytes events = meta(0, 0x03, word("Guitar    "));
    auto h = read_track(events, true);
    EXPECT_STREQ(h->engine.song().track(0)->name, "Guitar");
    EXPECT_NE(h->text.find("MIDI: Track name 'Guitar'.\r\n"), std::string::npos);
  }
  // 150 characters: the first 99 kept, the next event still decoded
  {
    Bytes events = meta(0, 0x03, word(long_name));
    // The note follows the long name to prove that the 51 characters not kept were still read
    // past. Otherwise they would be taken for events.
    append(events, note_on(0, 70));
    auto h = read_track(events);
    EXPECT_EQ(std::string(h->engine.song().track(0)->name), long_name.substr(0, 99));
    EXPECT_EQ(notes_of(*h).size(), 1u);
  }
  // a zero byte: blank in a text event, the end of a name
  {
    Bytes events = meta(0, 0x01, {0x61, 0x62, 0x00, 0x63, 0x64});
    append(events, meta(0, 0x03, {0x61, 0x62, 0x00, 0x63, 0x64}));
    append(events, meta(0, 0x05, {'l', 'a', 0xE9, 'l', 'a', 0x01}));
    append(events, meta(0, 0x02, {'(', 'c', ')', 0x01}));
    auto h = read_track(events);
    const TrackRecord* t = h->engine.song().track(0);
    EXPECT_STREQ(t->text, "ab cd");
    EXPECT_STREQ(t->name, "ab");
    EXPECT_STREQ(t->lyric, "la la ");
    EXPECT_STREQ(t->copyright, "(c)");
  }
  // the other kinds land in their fields, the last event of a kind wins
  {
    Bytes events = meta(0, 0x04, word("Steel"));
    append(events, meta(0, 0x06, word("Verse")));
    append(events, meta(0, 0x07, word("Cue")));
    append(events, meta(0, 0x0A, word("Misc")));
    // Replaces "Steel" in the record, though the trace still shows the earlier name because it is
    // written as each event is read.
    append(events, meta(0, 0x04, word("Nylon")));
    auto h = read_track(events, true);
    const TrackRecord* t = h->engine.song().track(0);
    EXPECT_STREQ(t->instrument, "Nylon");
    EXPECT_STREQ(t->marker, "Verse");
    EXPECT_STREQ(t->cue_point, "Cue");
    EXPECT_STREQ(t->misc_text, "Misc");
    for (const char* line : {"MIDI: Text Marker name 'Verse'.\r\n", "MIDI: Cue Point name 'Cue'.\r\n",
                             "MIDI: Misc text 'Misc'.\r\n", "MIDI: Instrument name 'Steel'.\r\n"})
      EXPECT_NE(h->text.find(line), std::string::npos) << line;
  }
}

// A tempo event names a track that has no name yet and leaves an existing name alone.
TEST(EventDecoder, TempoTimeSignatureAndOtherMetaEvents) {
  {
    auto h = read_track(meta(0, 0x51, {0x07, 0xA1, 0x20}), true);
    EXPECT_STREQ(h->engine.song().track(0)->name, "Set Tempo");
    EXPECT_NE(h->text.find("Tempo change.\r\n"), std::string::npos);
  }
  {
    Bytes events = text_meta(0, 0x03, "Lead");
    append(events, meta(0, 0x51, {0x07, 0xA1, 0x20}));
    EXPECT_STREQ(read_track(events)->engine.song().track(0)->name, "Lead");
  }
  {
    // The denominator is stored as a power of two, so 3 means 8 and the signature is 6/8.
    Bytes events = meta(0, 0x58, {6, 3, 0x18, 8});
    append(events, meta(0, 0x59, {0xFE, 1}));
    // Read as a signed 16-bit number: 0x8001 is 32,769, which becomes -32,767.
    append(events, meta(0, 0x00, {0x80, 0x01}));
    append(events, meta(0, 0x54, {1, 2, 3, 4, 5}));
    append(events, meta(0, 0x20, {0}));
    append(events, meta(0, 0x21, {0}));
    append(events, meta(0, 0x7F, {1, 2}));
    append(events, meta(0, 0x74, {1}));
    auto h = read_track(events, true);
    EXPECT_EQ(h->engine.song().track(0)->time_sig_numerator, 6);
    EXPECT_EQ(h->engine.song().track(0)->time_sig_denominator, 8);
    for (const char* line :
         {"Time Signature\r\n", "LEN=2: SF=fe,MI=1.\r\n", "MIDI: Sequence number '-32767'.\r\n", "SMPTE\r\n",
          "Channel Prefix found=0x20.\r\n", "Unknown 0x21.\r\n", "Sequencer=0x7f.\r\n", "Sequencer specific.\r\n"})
      EXPECT_NE(h->text.find(line), std::string::npos) << line;
  }
}

// A track without a signature starts with the one last read, here 6/8 from the second track. The
// first track keeps its own 3/4; a later signature does not reach back.
TEST(EventDecoder, TimeSignatureCarriesFromTrackToTrack) {
  Harness h;
  h.settings.print_tab = 0;
  Bytes second = meta(0, 0x58, {6, 3, 24, 8});
  append(second, note_on(0, 60));
  h.run(midi_file({meta(0, 0x58, {3, 2, 24, 8}), second, note_on(0, 60), note_on(0, 61)}));
  const Song& song = h.engine.song();
  ASSERT_EQ(song.track_count(), 4u);
  EXPECT_EQ(song.track(0)->time_sig_numerator, 3);
  EXPECT_EQ(song.track(1)->time_sig_numerator, 6);
  EXPECT_EQ(song.track(2)->time_sig_denominator, 8);
  EXPECT_EQ(song.track(3)->time_sig_numerator, 6);
}

TEST(EventDecoder, SystemExclusiveAndEndOfTrack) {
  {
    // The length after 0xF0 counts the closing 0xF7. The first message ends with it and leaves no
    // remark in the trace; the second ends with 0x4C, which is noted but not reported as an error.
    Bytes events = {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x00, 0xF0, 0x03, 0x43, 0x10, 0x4C};
    auto h = read_track(events, true);
    EXPECT_EQ(h->text.find("ended with f7"), std::string::npos);
    EXPECT_NE(h->text.find("SYSTEM EXCULSIVE: ended with 4c!\r\n"), std::string::npos);
  }
  {
    Bytes events = note_on(0, 60);
    append(events, end_of_track());
    append(events, note_on(0, 62));
    auto h = read_track(events, true);
    // The end-of-track event does not stop the reader. The chunk's length does, so the note behind
    // it is stored too.
    EXPECT_EQ(notes_of(*h).size(), 2u);
    EXPECT_NE(h->text.find("Track end=0x2f.\r\n"), std::string::npos);
    EXPECT_TRUE(h->reports.empty());
  }
}

TEST(EventDecoder, FailuresAndOverride) {
  {
    // After the delta 0x40 comes a data byte with no earlier status to run on. Reading stops
    // without using it up, which is why 4 of the 5 bytes are still to go.
    auto h = read_track({0x40, 0x00, 0x90, 60, 64});
    EXPECT_EQ(h->reports,
              (std::vector<std::string>{"Unknown note type '0'.", "Premature end of track: 4 bytes to go."}));
  }
  {
    // With -o the data byte is read again as a delta time.
    auto h = read_track({0x40, 0x00, 0x90, 60, 64}, false, true);
    EXPECT_TRUE(h->reports.empty());
    auto notes = notes_of(*h);
    ASSERT_EQ(notes.size(), 1u);
    // The 0x00 now serves as the delta, and 0x90, 60, 64 follow as a normal note.
    EXPECT_EQ(notes[0].pitch, 60);
  }
  {
    // Reading stops right after the unknown type 0x60, so its length byte, its one data byte and
    // the four bytes of the note make up the 6 to go. With the override the same track gives no
    // message.
    Bytes events = meta(0, 0x60, {0});
    append(events, note_on(0, 60));
    auto h = read_track(events);
    EXPECT_EQ(h->reports,
              (std::vector<std::string>{"Unknown system command '60'.", "Premature end of track: 6 bytes to go."}));
    EXPECT_TRUE(read_track(events, false, true)->reports.empty());
  }
}

// Reading a data byte a second time must still move forward, or the decoder would never leave the
// chunk. Returning at all is the main thing tested here; the empty reports show that running out
// of bytes this way is not treated as an error.
TEST(EventDecoder, DataBytesAtChunkEndDoNotLoop) {
  // A status without data bytes, then data bytes up to the chunk's end.
  for (bool override_errors : {false, true}) {
    auto h = read_track({0x00, 0xF8, 0x00, 0x10, 0x10}, false, override_errors);
    EXPECT_TRUE(h->reports.empty());
  }
  // With no status at all, the second 0x10 is refused as an event and taken again as a delta,
  // which ends exactly at the chunk's end.
  auto h = read_track({0x10, 0x10}, false, true);
  EXPECT_TRUE(h->reports.empty());
}

}  // namespace
}  // namespace fretwright::testing
