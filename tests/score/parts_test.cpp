#include "parts.h"

#include <gtest/gtest.h>

#include "fit.h"
#include "instrument.h"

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

TEST(Fit, OctaveShiftThenFoldingReportedNoteByNote) {
  Instrument guitar;
  ASSERT_TRUE(make_instrument("standard", 12, 0, guitar));  // E2 (40) to E5 (76)
  Part part;
  part.notes = {note(0, 52), note(100, 76), note(200, 88), note(300, 30)};
  part.voices.assign(4, 1);

  // An octave down puts 52, 76 and 88 on; 30 then folds up to 42.
  FittedPart fitted = fit_part(part, guitar, {}, {});
  EXPECT_EQ(fitted.shift, -12);
  ASSERT_EQ(fitted.notes.size(), 4u);
  EXPECT_EQ(fitted.notes[2].pitch, 76);
  EXPECT_EQ(fitted.notes[2].source_pitch, 88);
  EXPECT_EQ(fitted.notes[3].pitch, 42);
  EXPECT_TRUE(fitted.notes[3].folded);
  ASSERT_EQ(fitted.reports.size(), 1u);
  EXPECT_EQ(fitted.reports[0], "note 30 (F#1) at tick 300 folded to 42 (F#2)");

  fitted = fit_part(part, guitar, {Fit::none, 0}, {});
  EXPECT_EQ(fitted.shift, 0);
  EXPECT_EQ(fitted.reports.size(), 2u);  // 88 down to 76, 30 up to 42
  EXPECT_EQ(fitted.notes[2].pitch, 76);

  fitted = fit_part(part, guitar, {Fit::transpose, 2}, {});
  EXPECT_EQ(fitted.shift, 2);
  EXPECT_EQ(fitted.notes[0].pitch, 54);

  // Among shifts that place as many notes, the cheaper fingering wins: the
  // low octave rather than the same music twelve frets up.
  part.notes = {note(0, 48), note(0, 52), note(0, 55)};
  part.voices.assign(3, 1);
  Instrument long_neck;
  ASSERT_TRUE(make_instrument("standard", 24, 0, long_neck));
  EXPECT_EQ(fit_part(part, long_neck, {}, {}).shift, 0);
}

}  // namespace
}  // namespace fretwright::score
