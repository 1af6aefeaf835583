#include "score/parts.h"

#include <gtest/gtest.h>

#include "score/fit.h"
#include "score/instrument.h"

namespace fretwright::score {
namespace {

Track track(int index, const std::string& name, std::vector<Note> notes) {
  Track t;
  t.index = index;
  t.name = name;
  t.notes = std::move(notes);
  return t;
}

Note note(Tick onset, int pitch, int channel = 0) {
  return Note{onset, 100, static_cast<std::uint8_t>(pitch), 80, static_cast<std::uint8_t>(channel)};
}

Score voices_score() {
  Score score;
  score.tracks.push_back(track(0, "", {}));
  score.tracks.push_back(track(1, "Guitar:upperVoice", {note(0, 64), note(200, 65)}));
  score.tracks.push_back(track(2, "Guitar:lowerVoice", {note(0, 40), note(100, 45)}));
  score.tracks.push_back(track(3, "Mixed", {note(0, 60, 1), note(0, 36, 9), note(50, 62, 2)}));
  for (Track& t : score.tracks) std::fill(std::begin(t.programs), std::end(t.programs), 24);
  return score;
}

TEST(Parts, VoicesMergeChannelsSplitPercussionIsSkipped) {
  const Parts parts = build_parts(voices_score(), {});
  ASSERT_EQ(parts.parts.size(), 3u);
  const Part& guitar = parts.parts[0];
  EXPECT_EQ(guitar.name, "Guitar");
  EXPECT_EQ(guitar.tracks, (std::vector<int>{1, 2}));
  ASSERT_EQ(guitar.notes.size(), 4u);
  std::vector<int> pitches;
  for (const Note& n : guitar.notes) pitches.push_back(n.pitch);
  EXPECT_EQ(pitches, (std::vector<int>{40, 64, 45, 65}));
  EXPECT_EQ(guitar.voices, (std::vector<int>{2, 1, 2, 1}));
  EXPECT_EQ(parts.parts[1].channel, 1);
  EXPECT_EQ(parts.parts[2].channel, 2);
  ASSERT_EQ(parts.skipped.size(), 2u);
  EXPECT_EQ(parts.skipped[0].track, 0);
  EXPECT_EQ(parts.skipped[0].reason, "no notes");
  EXPECT_EQ(parts.skipped[1].track, 3);
  EXPECT_EQ(parts.skipped[1].reason, "percussion (channel 10)");
}

TEST(Parts, UnnamedVoicesOnTheirOwnChannelsAreOneGuitar) {
  // Three voice tracks of one guitar on three channels, no program; a track
  // named ":tempo" says nothing of voices and stays apart.
  Score score;
  score.tracks.push_back(track(0, ":upperVoice", {note(0, 64, 2)}));
  score.tracks.push_back(track(1, ":lowerVoice", {note(0, 40, 3)}));
  score.tracks.push_back(track(2, ":middleVoice", {note(0, 55, 4)}));
  score.tracks.push_back(track(3, ":tempo", {note(0, 60, 5)}));
  const Parts parts = build_parts(score, {});
  ASSERT_EQ(parts.parts.size(), 2u);
  EXPECT_EQ(parts.parts[0].tracks, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(parts.parts[0].notes.size(), 3u);
  EXPECT_EQ(parts.parts[1].tracks, (std::vector<int>{3}));
}

TEST(Parts, NoMergeAndTrackChoice) {
  const Parts apart = build_parts(voices_score(), {false, {}});
  EXPECT_EQ(apart.parts.size(), 4u);
  EXPECT_EQ(apart.parts[0].name, "Guitar:upperVoice");

  Score other_program = voices_score();
  other_program.tracks[2].programs[0] = 40;  // a violin is no voice of the guitar
  EXPECT_EQ(build_parts(other_program, {}).parts.size(), 4u);

  const Parts picked = build_parts(voices_score(), {true, {3}});
  ASSERT_EQ(picked.parts.size(), 1u);
  EXPECT_EQ(picked.parts[0].tracks, (std::vector<int>{2}));
  EXPECT_TRUE(picked.skipped.empty());
}

Part part_of(std::vector<Note> notes) {
  Part part;
  part.notes = std::move(notes);
  part.voices.assign(part.notes.size(), 1);
  return part;
}

Instrument guitar_of(const char* tuning, int frets) {
  Instrument guitar;
  const Status made = make_instrument(tuning, frets, 0, guitar);
  EXPECT_TRUE(made.ok()) << made.message();
  return guitar;
}

TEST(Fit, OctaveShiftThenFoldingReportedNoteByNote) {
  const Instrument guitar = guitar_of("standard", 12);  // E2 (40) to E5 (76)
  const Part part = part_of({note(0, 52), note(100, 76), note(200, 88), note(300, 30)});

  // An octave down puts 52, 76 and 88 on; 30 then folds up to 42, named as shifted (18).
  const int shift = choose_shift({part}, guitar, {});
  EXPECT_EQ(shift, -12);
  FittedPart fitted = fit_part(part, guitar, shift);
  EXPECT_EQ(fitted.shift, -12);
  ASSERT_EQ(fitted.notes.size(), 4u);
  EXPECT_EQ(fitted.notes[2].pitch, 76);
  EXPECT_EQ(fitted.notes[2].source_pitch, 88);
  EXPECT_EQ(fitted.notes[3].pitch, 42);
  EXPECT_TRUE(fitted.notes[3].folded);
  ASSERT_EQ(fitted.reports.size(), 1u);
  EXPECT_EQ(fitted.reports[0], "note 18 (F#0) at tick 300 folded to 42 (F#2)");

  EXPECT_EQ(choose_shift({part}, guitar, {Fit::none, 0}), 0);
  fitted = fit_part(part, guitar, 0);
  EXPECT_EQ(fitted.reports.size(), 2u);  // 88 down to 76, 30 up to 42
  EXPECT_EQ(fitted.notes[2].pitch, 76);
  EXPECT_EQ(choose_shift({part}, guitar, {Fit::transpose, 2}), 2);
  EXPECT_EQ(fit_part(part, guitar, 2).notes[0].pitch, 54);
}

TEST(Fit, KeepsTheMusicWhereItIsWritten) {
  const Instrument guitar = guitar_of("standard", 24);  // E2 (40) to E6 (88)
  // F2 to B-flat 4 fits as written: not an octave up, though that fits too.
  EXPECT_EQ(choose_shift({part_of({note(0, 41), note(100, 70), note(200, 55)})}, guitar, {}), 0);
  // One shift for all parts: the bass alone would go up, the melody alone stay.
  const Part melody = part_of({note(0, 84), note(100, 86), note(200, 88)});
  const Part bass = part_of({note(0, 28), note(100, 35), note(200, 40)});
  EXPECT_EQ(choose_shift({bass}, guitar, {}), 12);
  EXPECT_EQ(choose_shift({melody, bass}, guitar, {}), 0);
  // A part whose middle lies well above the open top string keeps guitar music's written pitch, an
  // octave above its sound: it goes down; an electric guitar's solo is played where it sounds.
  Part solo = part_of({note(0, 69), note(100, 74), note(200, 79), note(300, 76)});
  EXPECT_EQ(choose_shift({solo}, guitar, {}), -12);
  solo.program = 30;
  EXPECT_EQ(choose_shift({solo}, guitar, {}), 0);
  // The D of drop D keeps a part where it is, names the tuning, and auto takes it.
  const std::vector<Part> drop_d = {part_of({note(0, 38), note(100, 50), note(200, 84), note(300, 88)})};
  EXPECT_EQ(choose_shift(drop_d, guitar, {}), 0);
  EXPECT_EQ(tuning_for_low_notes(drop_d, guitar, 0), "drop-d");
  EXPECT_EQ(choose_tuning(drop_d, 24, 0, {}), "drop-d");
  EXPECT_EQ(tuning_for_low_notes({melody}, guitar, 0), "");
  EXPECT_EQ(choose_tuning({melody}, 24, 0, {}), "standard");
  // Nothing holds C1: no preset named.
  EXPECT_EQ(tuning_for_low_notes({part_of({note(0, 24)})}, guitar, 0), "");
}

}  // namespace
}  // namespace fretwright::score
