/*
 * Checks the GP5 writer mainly by a round trip: a score is written to bytes through a sink, read
 * back into a plain structure, and compared with what went in. Typically a test varies the shared
 * example score, passes it through write() and read_back(), and compares single fields or the note
 * sets that notes_of() builds from both sides. One test compares the bytes, as hex, with a stored
 * file, another plays the sink itself, and the last starts from MIDI bytes to reach the string
 * limit. The example score has 96 ticks to a quarter, so its 4/4 measure is 384 ticks.
 */
#include "score/formats/gp5_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "score/convert.h"
#include "tests/midi_builder.h"
#include "tests/score/formats/format_fixtures.h"
#include "tests/score/formats/gp5_reader.h"

namespace fretwright::score {
namespace {

using testing::example_score;
using testing::Gp5File;
using testing::Gp5Measure;
using testing::Gp5Reader;
using testing::guitar_part;

// The sink accepts each piece, so the writer runs to its end and must report success. The check is
// EXPECT because an ASSERT cannot be used in a function that returns a value.
std::string write(const FingeredScore& score, FormatOptions layout = {}) {
  std::string out;
  EXPECT_TRUE(write_gp5(score, layout, [&](std::string_view piece) {
    out.append(piece);
    return true;
  }));
  return out;
}

// The reader reports a problem as text and success as an empty string. After a failure the test
// goes on with whatever was filled in, which is why callers assert sizes before they index.
Gp5File read_back(const std::string& bytes) {
  Gp5File file;
  const std::string error = Gp5Reader(bytes).read(file);
  EXPECT_EQ(error, "");
  return file;
}

// Gives 32 bytes to a line, with a newline also after the last byte: 33 bytes make one full line
// and a second line of one pair. Line breaks let a changed golden file show where the bytes
// differ.
std::string hex_lines(const std::string& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Where char is signed, a byte such as 0xe9 is negative, and shifting it would give a negative
    // index into the digits.
    const auto byte = static_cast<unsigned char>(bytes[i]);
    text += digits[byte >> 4];
    text += digits[byte & 15];
    text += (i % 32 == 31 || i + 1 == bytes.size()) ? '\n' : ' ';
  }
  return text;
}

// (measure, string, fret) of every note that is not a tie's continuation, per track.
using PlacedNotes = std::multiset<std::tuple<std::size_t, int, int>>;
// A note held over a bar line is stored as several tied notes. Leaving out the tied ones counts it
// once, in the measure where it starts, which matches the overload below. The multiset also
// reveals a note written twice.
PlacedNotes notes_of(const Gp5File& file, std::size_t track) {
  PlacedNotes notes;
  for (std::size_t m = 0; m < file.measures.size(); ++m)
    for (const auto& voice : file.measures[m].voices[track])
      for (const testing::Gp5Beat& beat : voice)
        for (const testing::Gp5Note& note : beat.notes)
          if (!note.tied) notes.insert({m, note.string, note.fret});
  return notes;
}

// Finds the measure by division, so it needs a score whose measures all have the same length: with
// 384 ticks, onset 576 falls in measure 1, counted from 0.
PlacedNotes notes_of(const FingeredPart& part, Tick measure_ticks) {
  PlacedNotes notes;
  for (const FingeredNote& note : part.notes)
    notes.insert({static_cast<std::size_t>(note.onset / measure_ticks), note.string, note.fret});
  return notes;
}

// Golden file, as hex; FRETWRIGHT_UPDATE_GOLDEN=1 rewrites it after a deliberate change.
TEST(Gp5Writer, ExampleMatchesGoldenFile) {
  const std::string path = std::string(FRETWRIGHT_GOLDEN_DIR) + "/gp5_example.gp5.hex";
  const std::string written = hex_lines(write(example_score()));
  // The temporary stream is closed at the end of this statement, so the read below sees the new
  // content. A missing golden file reads as empty text and fails the comparison.
  if (std::getenv("FRETWRIGHT_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << written;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(written, golden.str());
}

TEST(Gp5Writer, ExampleReadsBackNoteByNote) {
  const FingeredScore score = example_score();
  const Gp5File file = read_back(write(score));
  EXPECT_EQ(file.title, "example");
  EXPECT_EQ(file.tempo, 100);
  ASSERT_EQ(file.tracks.size(), 1u);
  EXPECT_EQ(file.tracks[0].name, "Guitar");
  // Open strings as MIDI pitches, from string 1, the highest, down to string 6.
  EXPECT_EQ(file.tracks[0].tuning, (std::vector<int>{64, 59, 55, 50, 45, 40}));
  EXPECT_EQ(file.tracks[0].program, 25);  // no program change: a steel-string guitar
  EXPECT_EQ(file.measures.size(), 6u);
  EXPECT_EQ(notes_of(file, 0), notes_of(score.parts[0], 384));
  std::vector<std::string> chords;
  for (const Gp5Measure& measure : file.measures)
    for (const testing::Gp5Beat& beat : measure.voices[0][0])
      if (!beat.chord.empty()) chords.push_back(beat.chord);
  EXPECT_EQ(chords, (std::vector<std::string>{"C", "G", "Am"}));
}

TEST(Gp5Writer, VoicesTiesTripletsCapoAndTempo) {
  FingeredScore score = example_score();
  // Microseconds per quarter: 1000000 is 60 beats a minute, and tick 384 is the start of bar 2.
  score.tempo_map.push_back({384, 1000000});
  // Each entry is onset, duration, string and fret. The first note ends at 576, half-way through
  // bar 2, and the bass fills both bars. They start together but end apart, so one voice cannot
  // hold both.
  FingeredPart second = guitar_part("Second", {
                                                  {0, 576, 1, 2},  // tied over the bar
                                                  {0, 768, 6, 0},  // a bass held longer
                                                  {576, 32, 2, 1},
                                                  {608, 32, 2, 3},
                                                  {640, 32, 2, 5},  // triplets
                                              });
  second.instrument.capo = 2;
  second.part.channel = 3;
  second.part.program = 29;
  score.parts.push_back(second);
  const Gp5File file = read_back(write(score));
  ASSERT_EQ(file.tracks.size(), 2u);
  EXPECT_EQ(file.tracks[1].capo, 2);
  // Channels count from 0 in the score and from 1 in the file, so 3 becomes 4.
  EXPECT_EQ(file.tracks[1].channel, 4);
  EXPECT_EQ(file.tracks[1].program, 29);
  EXPECT_EQ(notes_of(file, 1), notes_of(score.parts[1], 384));
  const auto& bar1 = file.measures[0].voices[1];
  const auto& bar2 = file.measures[1].voices[1];
  // The bass goes to the second voice, held into bar 2 by a tie.
  ASSERT_EQ(bar1[1].size(), 1u);
  // A unit is two ticks here: the 384 ticks of the bar are 192 units, and a triplet eighth of 32
  // ticks is 16. The five beats expected in bar 2 add up to 192 as well.
  EXPECT_EQ(bar1[1][0].units, 192);
  ASSERT_FALSE(bar2[1].empty());
  ASSERT_EQ(bar2[1][0].notes.size(), 1u);
  EXPECT_TRUE(bar2[1][0].notes[0].tied);
  // Bar 2 of the first voice: the tie's end, three triplet eighths, a rest.
  std::vector<int> units;
  for (const testing::Gp5Beat& beat : bar2[0]) units.push_back(beat.units);
  EXPECT_EQ(units, (std::vector<int>{96, 16, 16, 16, 48}));
  EXPECT_TRUE(bar2[0][0].notes[0].tied);
  // The tempo change, in the first track only, where it happens.
  EXPECT_EQ(file.measures[1].voices[0][0].front().tempo, 60);
  EXPECT_EQ(bar2[0][0].tempo, 0);
}

TEST(Gp5Writer, ChannelsOfPartsWithOtherProgramsOrOfDrumsMove) {
  FingeredScore score = example_score();
  // Channel 9, counted from 0, is the drum channel of General MIDI, so a guitar part there has to
  // move. The parts copied from this one start out on the same channel, and only the program tells
  // them apart.
  score.parts[0].part.channel = 9;
  score.parts[0].part.program = 24;
  FingeredPart second = score.parts[0];
  second.part.program = 26;
  score.parts.push_back(second);
  FingeredPart third = score.parts[0];
  score.parts.push_back(third);
  const Gp5File file = read_back(write(score));
  ASSERT_EQ(file.tracks.size(), 3u);
  EXPECT_EQ(file.tracks[0].channel, 1);
  EXPECT_EQ(file.tracks[0].program, 24);
  EXPECT_EQ(file.tracks[1].channel, 2);
  EXPECT_EQ(file.tracks[1].program, 26);
  EXPECT_EQ(file.tracks[2].channel, 1);  // the same program shares the channel
}

// The longest prefix of `text` of at most `limit` bytes that ends between characters.
std::string cut(const std::string& text, std::size_t limit) {
  // Steps back while the first byte left out is a UTF-8 continuation byte. In a run of two-byte
  // characters, limit 255 points at a second byte and the cut moves to 254, while limit 40 stands
  // between characters and stays.
  std::size_t end = std::min(limit, text.size());
  while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Texts from the file: control bytes left out, other encodings made UTF-8,
// long texts cut between characters to what their fields hold. The reader
// checks every length, field and encoding.
TEST(Gp5Writer, HostileTextsFitTheirFields) {
  for (const std::string& bytes : {std::string("Lead \x01\x1f\x7f\"quoted\"\t</script>"), std::string(300, '\xe9'),
                                   std::string("\xff\xfe\xc3"), std::string(1000, 'x'), std::string(5, '\0')}) {
    // The same bytes go into the file name, the track name and the texts, since these fields have
    // different limits: 40 bytes for the track name, 255 for the others checked here.
    FingeredScore score = example_score();
    score.file = bytes + ".mid";
    score.parts[0].part.name = bytes;
    score.texts = {{0, TextEvent::Kind::copyright, bytes},
                   {0, TextEvent::Kind::text, bytes},
                   {0, TextEvent::Kind::marker, bytes},
                   {0, TextEvent::Kind::lyric, bytes}};
    const Gp5File file = read_back(write(score));
    ASSERT_EQ(file.tracks.size(), 1u);
    // The last input is nothing but NUL bytes. When cleaning leaves no text, the track name falls
    // back to Guitar and no notice is written at all.
    const std::string cleaned = text_to_utf8(bytes);
    EXPECT_EQ(file.tracks[0].name, cleaned.empty() ? "Guitar" : cut(cleaned, 40)) << cleaned;
    EXPECT_LE(file.title.size(), 255u);
    EXPECT_EQ(file.copyright, cut(cleaned, 255));
    EXPECT_EQ(file.measures[0].marker, cut(cleaned, 255));
    EXPECT_EQ(file.notices, cleaned.empty() ? std::vector<std::string>{} : std::vector<std::string>{cut(cleaned, 255)});
    // A space separates the syllables of neighbouring beats, so one left inside a syllable would
    // shift the rest of the lyrics by a beat.
    EXPECT_EQ(file.lyrics.find(' '), std::string::npos);
  }
}

TEST(Gp5Writer, LyricsGoToTheBeatsTheyFallOn) {
  FingeredScore score = example_score();
  score.texts = {{0, TextEvent::Kind::lyric, "Hel"},
                 {240, TextEvent::Kind::lyric, " lo "},
                 {288, TextEvent::Kind::lyric, "dear world"},
                 {300, TextEvent::Kind::lyric, "off the grid"},
                 {1920, TextEvent::Kind::lyric, "[end]"}};
  const Gp5File file = read_back(write(score));
  // Tracks count from 1 here, so this is the first one.
  EXPECT_EQ(file.lyric_track, 1);
  // Beats with notes: the C chord, four eighths, the G chord, the double stop, the open string, Am.
  EXPECT_EQ(file.lyrics, "Hel  lo dear+world     end");
}

TEST(Gp5Writer, MeasuresCutShortGetATimeSignatureThatFits) {
  FingeredScore score = example_score();
  // The first bar keeps 192 ticks, which is two quarters, hence the 2/4 expected below.
  score.meter_map = {{0, 4, 4}, {192, 3, 8}};  // a change half-way through the first bar
  const Gp5File file = read_back(write(score));
  ASSERT_GE(file.measures.size(), 2u);
  EXPECT_EQ(file.measures[0].numerator, 2);
  EXPECT_EQ(file.measures[0].denominator, 4);
  EXPECT_EQ(file.measures[1].numerator, 3);
  EXPECT_EQ(file.measures[1].denominator, 8);
}

TEST(Gp5Writer, UnquantizedScoresAreWrittenOnTheFinestGrid) {
  FingeredScore score = example_score();
  score.parts[0].notes[5].onset += 1;  // a tick off the grid
  FormatOptions layout;
  layout.quantize = 0;
  const Gp5File file = read_back(write(score, layout));
  // The comparison is by measure, string and fret: no note may be lost, doubled or moved to
  // another bar. The exact tick is not part of it.
  EXPECT_EQ(notes_of(file, 0), notes_of(score.parts[0], 384));
}

TEST(Gp5Writer, ComesOutInPiecesAndStopsWhenTheSinkRefuses) {
  FingeredScore score = example_score();
  // Adds one note to each of 2992 further bars, so that the output is large enough to reach the
  // sink in more than one piece.
  for (Tick bar = 8; bar < 3000; ++bar) {
    FingeredNote note = score.parts[0].notes[5];
    note.onset = bar * 384;
    score.parts[0].notes.push_back(note);
  }
  int pieces = 0;
  std::string whole;
  EXPECT_TRUE(write_gp5(score, {}, [&](std::string_view piece) {
    ++pieces;
    whole.append(piece);
    return true;
  }));
  EXPECT_GT(pieces, 1);
  EXPECT_EQ(whole, write_document(score, Format::gp5, {}));
  int calls = 0;
  // The sink takes the first piece and refuses the second. A count of exactly two shows that the
  // writer does not call it again after the refusal.
  EXPECT_FALSE(write_gp5(score, {}, [&](std::string_view) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}

TEST(Gp5Writer, AnEmptyScoreIsOneEmptyGuitar) {
  FingeredScore score;
  score.file = "empty.mid";
  score.tempo_map = {{0, 500000}};
  score.meter_map = {{0, 3, 4}};
  const Gp5File file = read_back(write(score));
  ASSERT_EQ(file.tracks.size(), 1u);
  ASSERT_EQ(file.measures.size(), 1u);
  // The indexes are track, voice and beat. The first voice of a silent measure holds a rest, while
  // the second holds a beat marked empty.
  EXPECT_TRUE(file.measures[0].voices[0][0][0].rest);
  EXPECT_TRUE(file.measures[0].voices[0][1][0].empty);
}

TEST(Gp5Writer, ConvertRefusesMoreStringsThanTheFormatHolds) {
  using namespace fretwright::testing;
  Bytes events = note_on(0, 60);
  append(events, note_on(96, 60, 0));
  append(events, end_of_track());
  // Needs a name of its own: the view below points into these bytes, and both conversions read
  // them.
  const Bytes midi = midi_file({events});
  const std::string_view bytes(reinterpret_cast<const char*>(midi.data()), midi.size());
  ConvertOptions options;
  options.format = Format::gp5;
  // Eight strings, one more than the limit named in the expected message. The seven-string tuning
  // further down is the largest that still passes.
  options.tuning = "B1 E2 A2 D3 G3 B3 E4 A4";
  std::string document;
  const ConvertResult result = convert_bytes(bytes, "eight.mid", options, document);
  EXPECT_FALSE(static_cast<bool>(result.status));
  EXPECT_NE(result.status.message().find("at most 7 strings"), std::string::npos) << result.status.message();
  options.tuning = "seven-string";
  EXPECT_TRUE(convert_bytes(bytes, "seven.mid", options, document).status);
  EXPECT_EQ(read_back(document).tracks[0].tuning.size(), 7u);
}

}  // namespace
}  // namespace fretwright::score
