/*
 * Checks how a piece's title, composer and part names are drawn from MIDI track names and text
 * events. Three tables feed title_of, composer_of and without_voice_suffix directly, the first two
 * through scores built in memory. The last test assembles a whole MIDI file and sends it through
 * convert_bytes once per output format, searching the text that comes out. It reuses one options
 * object and one document string, so each group of searches belongs to the conversion just above
 * it.
 */
#include "score/names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "score/convert.h"
#include "score/formats/page/page_assets.h"
#include "tests/midi_builder.h"

namespace fretwright::score {
namespace {

namespace mb = fretwright::testing;

// The single note, pitch 60 at tick 0 on channel 0, is there only to mark the track as one that
// plays. Without it the track stands for a conductor track, whose name is treated differently by
// title_of.
Track named(const std::string& name, bool with_notes, std::vector<TextEvent> texts = {}) {
  Track track;
  track.name = name;
  if (with_notes) track.notes.push_back({0, 96, 60, 64, 0});
  track.texts = std::move(texts);
  return track;
}

TEST(Names, TitleFromTheSequenceName) {
  struct Case {
    std::vector<Track> tracks;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {{named("Recuerdos de la Alhambra", false), named(":upperVoice", true)}, "Recuerdos de la Alhambra"},
      {{named("  Ramona \0", true)}, "Ramona"},           // one track: its name is the sequence's
      {{named("Piano", true), named("Bass", true)}, ""},  // the first of several instruments
      {{named("Classical Guitar", true)}, ""},            // a lone track named for its instrument
      {{named("Classical Guitar", false), named("", true)}, "Classical Guitar"},
      {{named("Track 1", false), named("Guitar", true)}, ""},
      {{named("untitled", false)}, ""},
      {{named("Staff-2", false)}, ""},
      {{named("http://www.piano-midi.de/", false)}, ""},
      {{named("Copyright \xc2\xa9 2010 by Bernd Krueger", false)}, ""},
      {{named("Air vari\xc3\xa9", false)}, "Air vari\xc3\xa9"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    Score score;
    score.tracks = c.tracks;
    // The last case has no tracks, and front() on an empty vector is undefined, so the failure
    // message checks for that first.
    EXPECT_EQ(title_of(score), c.expected) << (c.tracks.empty() ? "" : c.tracks.front().name);
  }
}

TEST(Names, ComposerOnlyWhereTheTextSaysSo) {
  using Kind = TextEvent::Kind;
  struct Case {
    std::vector<TextEvent> texts;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {{{0, Kind::text, "Composer: Fernando Sor"}}, "Fernando Sor"},
      {{{0, Kind::copyright, "Music by Jim Redfarn "}}, "Jim Redfarn"},
      {{{0, Kind::text, "Words and Music by A. Writer"}}, "A. Writer"},
      {{{0, Kind::text, "Claude Debussy"}}, ""},  // a name alone may be anyone's
      {{{0, Kind::copyright, "Copyright \xc2\xa9 2000 by Mario Rol"}}, ""},
      {{{0, Kind::text, "Author: Mario Rol"}}, ""},
      {{{0, Kind::text, "By <Name>"}, {0, Kind::text, "Composer: <Name>"}}, ""},
      {{{0, Kind::lyric, "Composer: sung"}}, ""},
  };
  for (const Case& c : cases) {
    Score score;
    // The texts sit on a nameless track without notes, so a composer can come only from the
    // events.
    score.tracks = {named("", false, c.texts)};
    EXPECT_EQ(composer_of(score), c.expected) << c.texts.front().bytes;
  }
}

TEST(Names, PartNamesLoseTheirVoice) {
  // What follows the colon is dropped, and what precedes it stays only if it names something: "Var
  // 1:" keeps "Var 1", while "upper:" and "staffOne:" leave an empty name. A leading "MIDI" goes
  // as well, in either case and with a blank or a hyphen after it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Guitar:upperVoice", "Guitar"},
      {"MIDI Guitar:melody", "Guitar"},
      {"midi-guitar:", "Guitar"},
      {":upperVoice", ""},
      {":A", ""},
      {"\\new:", ""},
      {"staffOne:staffOneVoiceOne", ""},
      {"upper:", ""},
      {"Var 1:", "Var 1"},
      {"valse:vUpperVoice", "valse"},
      {"Lead Guitar", "Lead Guitar"},
      {"Bass", "Bass"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(without_voice_suffix(name), expected) << name;
}

// A file without a key signature in B-flat: the document gets the key, the
// spelling, the chord names, the title, the composer and the part's name.
TEST(Names, ConvertedDocumentNamesThePieceAndSpellsItsKey) {
  // Meta type 0x03 is a track name and 0x01 is plain text. This track has no notes, so its name
  // can serve as the title while the second track's name becomes the part name.
  mb::Bytes conductor = mb::text_meta(0, 0x03, "Etude 18");
  mb::append(conductor, mb::text_meta(0, 0x01, "Composer: F. Sor"));
  mb::append(conductor, mb::end_of_track());
  mb::Bytes guitar = mb::text_meta(0, 0x03, "Guitar:upperVoice");
  // Bb-D-F, Eb-G-Bb, F-A-C-Eb, Bb-D-F: a half note each.
  const std::vector<std::vector<int>> chords = {{46, 50, 53}, {51, 55, 58}, {53, 57, 60, 63}, {46, 50, 53}};
  for (int round = 0; round < 4; ++round) {
    for (const std::vector<int>& chord : chords) {
      for (int pitch : chord) mb::append(guitar, mb::note_on(0, pitch));
      // A note-on with velocity 0 is a release in MIDI. Only the first release waits 192 ticks and
      // the others follow at delta 0, so the notes of a chord end together and the next chord
      // starts on that same tick.
      for (std::size_t k = 0; k < chord.size(); ++k) mb::append(guitar, mb::note_on(k == 0 ? 192 : 0, chord[k], 0));
    }
  }
  mb::append(guitar, mb::end_of_track());
  const mb::Bytes file = mb::midi_file({conductor, guitar});
  ConvertOptions options;
  std::string document;
  const ConvertResult result = convert_bytes(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()),
                                             "study.mid", options, document);
  ASSERT_TRUE(result.status) << result.status.message();
  EXPECT_NE(document.find("<work-title>Etude 18</work-title>"), std::string::npos);
  EXPECT_NE(document.find("<creator type=\"composer\">F. Sor</creator>"), std::string::npos);
  EXPECT_NE(document.find("<part-name>Guitar</part-name>"), std::string::npos);
  // Two flats are B-flat major. The file holds no key signature, so this value can only come from
  // the notes.
  EXPECT_NE(document.find("<fifths>-2</fifths>"), std::string::npos);
  EXPECT_NE(document.find("<step>B</step><alter>-1</alter>"), std::string::npos);
  // Pitch 46 could be written A sharp as well as B flat, and 51 D sharp as well as E flat, so one
  // raised note anywhere would show that the spelling ignored the key.
  EXPECT_EQ(document.find("<alter>1</alter>"), std::string::npos) << "a sharp in B-flat";
  EXPECT_NE(document.find("<kind text=\"7\">dominant</kind>"), std::string::npos);
  EXPECT_EQ(document.find("<root-alter>1</root-alter>"), std::string::npos);

  options.format = Format::alphatex;
  ASSERT_TRUE(convert_bytes(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), "study.mid",
                            options, document)
                  .status);
  EXPECT_NE(document.find("\\title \"Etude 18\""), std::string::npos) << document;
  EXPECT_NE(document.find("\\music \"F. Sor\""), std::string::npos);
  EXPECT_NE(document.find("\\ks Bb"), std::string::npos);
  EXPECT_NE(document.find("{ch \"Eb\"}"), std::string::npos);

  // GTEST_SKIP leaves the test at once, so the page format comes last: the checks on the other two
  // formats have already run when the assets are absent.
  if (page_assets() == nullptr) GTEST_SKIP() << page_assets_missing();
  options.format = Format::html;
  ASSERT_TRUE(convert_bytes(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), "study.mid",
                            options, document)
                  .status);
  EXPECT_NE(document.find("<title>Etude 18</title>"), std::string::npos);
  EXPECT_NE(document.find("Made by fretwright from study."), std::string::npos);
}

}  // namespace
}  // namespace fretwright::score
