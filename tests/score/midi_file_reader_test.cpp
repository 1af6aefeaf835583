/*
 * Feeds hand-built MIDI bytes to the reader and checks what it recovers, what it warns about and
 * when it gives up. Small helpers assemble events into tracks and files; a table then runs damaged
 * files through one test, which tells a failed read from a successful one with a warning. Separate
 * tests cover the pairing of note-ons with note-offs, the header and meta events, and a path that
 * can't be opened.
 */
#include "score/midi_file_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/midi_builder.h"

namespace fretwright::score {
namespace {

using testing::append;
using testing::Bytes;
using testing::end_of_track;
using testing::header;
using testing::midi_file;
using testing::note_on;
using testing::text_meta;
using testing::track;

// The length is the delta before the closing event, a note-on with velocity 0, so notes joined by
// concat follow one another in time.
Bytes note(std::uint32_t delta, int pitch, std::uint32_t length, int channel = 0) {
  Bytes out = note_on(delta, pitch, 80, channel);
  append(out, note_on(length, pitch, 0, channel));
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) append(out, p);
  return out;
}

Score read(const Bytes& bytes, bool& ok, std::string& message) {
  Score score;
  // The name given here has to reappear in front of error messages, which the table test looks for
  // as "broken.mid: ".
  const Status read = read_midi_bytes(bytes, "broken.mid", score);
  ok = read.ok();
  message = read.message();
  return score;
}

long note_count(const Score& score) {
  long n = 0;
  for (const Track& t : score.tracks) n += static_cast<long>(t.notes.size());
  return n;
}

bool has_warning(const Score& score, const std::string& text) {
  for (const std::string& w : score.warnings)
    if (w.find(text) != std::string::npos) return true;
  return false;
}

// Carries no end of track, so each case can add it, leave it out or put other bytes around the
// notes.
const Bytes two_notes = concat({note(0, 60, 96), note(0, 64, 48)});

// One damaged or unusual input with the outcome expected for it.
struct BrokenFile {
  const char* what;
  Bytes bytes;
  long notes;           // expected notes, or -1 when reading fails
  const char* warning;  // a warning (or the failure) that must appear; "" for none
};

class BrokenFiles : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenFiles, WarnOrFailClearly) {
  const BrokenFile& c = GetParam();
  bool ok = false;
  std::string message;
  const Score score = read(c.bytes, ok, message);
  // A negative count means that the read must fail. The warning text is then looked for in the
  // error message, not in the score's list.
  if (c.notes < 0) {
    EXPECT_FALSE(ok) << c.what;
    EXPECT_NE(message.find("broken.mid: "), std::string::npos) << message;
    EXPECT_NE(message.find(c.warning), std::string::npos) << message;
    return;
  }
  ASSERT_TRUE(ok) << c.what << ": " << message;
  EXPECT_EQ(note_count(score), c.notes) << c.what;
  // An empty text demands a score without any warning, not merely one that isn't checked.
  if (*c.warning == '\0') {
    // The message is evaluated only when the check fails, and then the list has a first element
    // for front() to return.
    EXPECT_TRUE(score.warnings.empty()) << c.what << ": " << score.warnings.front();
  } else {
    EXPECT_TRUE(has_warning(score, c.warning)) << c.what << ": " << ::testing::PrintToString(score.warnings);
  }
}

// The second argument of track() overrides the length the chunk claims: 1000 runs past the end of
// the file, 4 stops inside the events, and 60 reaches into the following track. In the running
// status case the bytes after the first note-on omit the status: 62 starts at once, and 10 ticks
// later both notes end through velocity 0. The key signature with 9 sharps is malformed because
// the format allows at most 7. Damage after a usable header still yields both notes; a missing
// header or track fails the read.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenFiles,
    ::testing::Values(
        BrokenFile{"sound file", midi_file({concat({two_notes, end_of_track()})}), 2, ""},
        BrokenFile{"running status",
                   midi_file({concat({note_on(0, 60), {0, 62, 80, 10, 60, 0, 0, 62, 0}, end_of_track()})}), 2, ""},
        BrokenFile{"no end of track", midi_file({two_notes}), 2, "no end of track"},
        BrokenFile{"cut short", concat({header(1, 1), track(concat({two_notes, end_of_track()}), 1000)}), 2,
                   "cut short"},
        BrokenFile{"file cut in a note", concat({header(1, 1), track(concat({note(0, 60, 96), note_on(0, 67)}), 100)}),
                   2, "never ended"},
        BrokenFile{"length too short", concat({header(1, 1), track(concat({two_notes, end_of_track()}), 4)}), 2,
                   "shorter than its events"},
        BrokenFile{"length swallows the next track",
                   concat({header(1, 2), track(concat({note(0, 60, 10), end_of_track()}), 60),
                           track(concat({note(0, 64, 10), end_of_track()}))}),
                   2, "next track starts after its end of track"},
        BrokenFile{
            "unknown chunk",
            concat({header(1, 1), {'X', 'F', 'I', 'H', 0, 0, 0, 2, 1, 2}, track(concat({two_notes, end_of_track()}))}),
            2, "unknown chunk \"XFIH\""},
        BrokenFile{"garbage between chunks",
                   concat({header(1, 2),
                           track(concat({note(0, 60, 10), end_of_track()})),
                           {0x00, 0xFF, 0x13},
                           track(concat({note(0, 64, 10), end_of_track()}))}),
                   2, "no chunk skipped"},
        BrokenFile{"smpte division", concat({header(1, 1, 0xE728), track(concat({two_notes, end_of_track()}))}), 2,
                   "SMPTE division"},
        BrokenFile{"riff wrapper",
                   concat({{'R', 'I', 'F', 'F', 0, 0, 0, 0}, midi_file({concat({two_notes, end_of_track()})})}), 2,
                   "before the MThd header"},
        BrokenFile{"track count claim", concat({header(1, 5), track(concat({two_notes, end_of_track()}))}), 2,
                   "claims 5 tracks"},
        BrokenFile{"data before any status", midi_file({concat({{0, 60, 80}, two_notes, end_of_track()})}), 2,
                   "without a status"},
        BrokenFile{"not midi", Bytes{'R', 'I', 'F', 'F', 1, 2, 3, 4, 5}, -1, "no MThd header"},
        BrokenFile{"empty file", Bytes{}, -1, "the file is empty"},
        BrokenFile{"header cut short", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}, -1, "inside its MThd header"},
        BrokenFile{"header alone", header(1, 1), -1, "no track"},
        BrokenFile{"no track but unknown chunks", concat({header(1, 1), {'M', 'X', 'r', 'k', 0, 0, 0, 1, 0}}), -1,
                   "1 unknown chunk skipped"},
        BrokenFile{"bad key signature",
                   midi_file({concat({testing::meta(0, 0x59, {9, 0}), two_notes, end_of_track()})}), 2,
                   "1 malformed key signature ignored"}),
    [](const ::testing::TestParamInfo<BrokenFile>& param) { return "case" + std::to_string(param.index); });

TEST(MidiFileReader, PairsNotesAsPlayed) {
  // 60 repeated without a note-off ends the first; 64 is ended by a note-off
  // message; 67 never ends and lasts until the end of the track at 400.
  const Bytes events = concat({note_on(0, 60),
                               note_on(100, 60),
                               {0x00, 0x90, 64, 70},
                               {100, 0x80, 64, 0},
                               note_on(0, 67),
                               note_on(0, 60, 0),
                               end_of_track(200)});
  bool ok = false;
  std::string message;
  const Score score = read(midi_file({events}), ok, message);
  ASSERT_TRUE(ok) << message;
  ASSERT_EQ(score.tracks.size(), 1u);
  const std::vector<Note>& notes = score.tracks[0].notes;
  // Four notes, because the repeated 60 counts as two. They are expected by onset, with 60 ahead
  // of 64 at tick 100.
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[0].onset, 0);
  EXPECT_EQ(notes[0].duration, 100);  // ended by the repeated note-on
  EXPECT_EQ(notes[1].onset, 100);
  EXPECT_EQ(notes[1].pitch, 60);
  EXPECT_EQ(notes[1].duration, 100);  // velocity 0
  EXPECT_EQ(notes[2].pitch, 64);
  EXPECT_EQ(notes[2].duration, 100);
  EXPECT_EQ(notes[3].pitch, 67);
  EXPECT_EQ(notes[3].duration, 200);
  EXPECT_TRUE(has_warning(score, "1 note never ended"));
}

TEST(MidiFileReader, ReadsNamesProgramsMapsAndTexts) {
  // Tempo is three bytes, high byte first: 07 A1 20 is 500000 microseconds a quarter and 03 D0 90
  // is 250000. The meter stores its denominator as a power of two, so 3 and 2 mean 3/4. In the key
  // signature FE is a signed byte, -2, and the 1 after it means minor.
  const Bytes conductor = concat({testing::meta(0, 0x51, {0x07, 0xA1, 0x20}),
                                  testing::meta(0, 0x58, {3, 2, 24, 8}),
                                  testing::meta(0, 0x59, {0xFE, 1}),
                                  {0, 0xC1, 25},
                                  testing::meta(384, 0x51, {0x03, 0xD0, 0x90}),
                                  text_meta(0, 0x06, "Verse"),
                                  end_of_track()});
  // Plays on channels 0 and 1 but sets a program only for channel 0; the one for channel 1 comes
  // from the conductor track.
  const Bytes guitar = concat({text_meta(0, 0x03, "Guitar"),
                               {0, 0xC0, 24},
                               note(0, 52, 96),
                               note(0, 57, 96, 1),
                               text_meta(0, 0x05, "la"),
                               end_of_track()});
  bool ok = false;
  std::string message;
  const Score score = read(midi_file({conductor, guitar}, 1, 192), ok, message);
  ASSERT_TRUE(ok) << message;
  // Well-formed input must read without a warning, so a false alarm fails here.
  EXPECT_TRUE(score.warnings.empty());
  EXPECT_EQ(score.division, 192);
  ASSERT_EQ(score.tempo_map.size(), 2u);
  EXPECT_EQ(score.tempo_map[0].microseconds_per_quarter, 500000u);
  EXPECT_EQ(score.tempo_map[1].tick, 384);
  EXPECT_EQ(score.tempo_map[1].microseconds_per_quarter, 250000u);
  ASSERT_EQ(score.meter_map.size(), 1u);
  EXPECT_EQ(score.meter_map[0].numerator, 3);
  EXPECT_EQ(score.meter_map[0].denominator, 4);
  ASSERT_EQ(score.key_map.size(), 1u);
  EXPECT_EQ(score.key_map[0].fifths, -2);
  EXPECT_TRUE(score.key_map[0].minor);
  ASSERT_EQ(score.tracks.size(), 2u);
  EXPECT_EQ(score.tracks[0].texts.size(), 1u);
  EXPECT_EQ(score.tracks[0].texts[0].kind, TextEvent::Kind::marker);
  const Track& t = score.tracks[1];
  EXPECT_EQ(t.name, "Guitar");
  EXPECT_EQ(t.programs[0], 24);
  EXPECT_EQ(t.programs[1], 25);  // from the first track
  // Neither track sets a program on channel 2, and -1 says so; 0 would be a real program number.
  EXPECT_EQ(t.programs[2], -1);
  ASSERT_EQ(t.texts.size(), 1u);
  EXPECT_EQ(t.texts[0].kind, TextEvent::Kind::lyric);
}

TEST(MidiFileReader, UnreadableFileIsNamed) {
  Score score;
  const Status read = read_midi_file("/nonexistent/piece.mid", score);
  EXPECT_FALSE(read);
  // The path has to be in the message, so that a user who passes several files can tell which one
  // failed.
  EXPECT_NE(read.message().find("/nonexistent/piece.mid"), std::string::npos);
}

}  // namespace
}  // namespace fretwright::score
