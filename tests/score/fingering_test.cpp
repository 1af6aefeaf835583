#include "fingering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument.h"
#include "playability.h"

namespace fretwright::score {
namespace {

constexpr int quarter = 480;

Instrument standard() {
  Instrument instrument;
  const Status made = make_instrument("standard", 24, 0, instrument);
  EXPECT_TRUE(made) << made.message();
  return instrument;
}

// Chords of pitches, one after another, each `length` ticks long.
std::vector<FingeredNote> passage(const std::vector<std::vector<int>>& chords, Tick length = quarter) {
  std::vector<FingeredNote> notes;
  Tick onset = 0;
  for (const std::vector<int>& chord : chords) {
    for (int pitch : chord) {
      FingeredNote note;
      note.onset = onset;
      note.duration = length;
      note.pitch = static_cast<std::uint8_t>(pitch);
      note.source_pitch = note.pitch;
      notes.push_back(note);
    }
    onset += length;
  }
  return notes;
}

// "x32010": the tab of a chord from the lowest string to the highest.
std::string shape_of_chord(const std::vector<FingeredNote>& notes, int strings = 6) {
  std::string shape(static_cast<std::size_t>(strings), 'x');
  for (const FingeredNote& note : notes)
    shape[static_cast<std::size_t>(strings - note.string)] = static_cast<char>('0' + note.fret);
  return shape;
}

void expect_pitches_kept(const std::vector<FingeredNote>& notes, const Instrument& instrument) {
  const int strings = static_cast<int>(instrument.open_pitches.size());
  for (const FingeredNote& note : notes) {
    ASSERT_GE(note.string, 1);
    ASSERT_LE(note.string, strings);
    EXPECT_EQ(instrument.open_pitches[static_cast<std::size_t>(strings - note.string)] + instrument.capo + note.fret,
              note.pitch);
  }
}

struct ChordCase {
  const char* what;
  std::vector<int> pitches;
  const char* shape;
};

class Chords : public ::testing::TestWithParam<ChordCase> {};

TEST_P(Chords, AreFingeredAsAGuitaristWould) {
  const Instrument instrument = standard();
  std::vector<FingeredNote> notes = passage({GetParam().pitches});
  finger_notes(notes, instrument, {});
  expect_pitches_kept(notes, instrument);
  EXPECT_EQ(shape_of_chord(notes), GetParam().shape) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Table, Chords,
                         ::testing::Values(ChordCase{"open C", {48, 52, 55, 60, 64}, "x32010"},
                                           ChordCase{"F barre at the first fret", {41, 48, 53, 57, 60, 65}, "133211"},
                                           ChordCase{"open E minor", {40, 47, 52, 55, 59, 64}, "022000"},
                                           ChordCase{"open D", {50, 57, 62, 66}, "xx0232"}),
                         [](const ::testing::TestParamInfo<ChordCase>& param) {
                           return "case" + std::to_string(param.index);
                         });

TEST(Fingering, ScaleStaysInSecondPosition) {
  // A major, A3 to A4: every fretted note within frets 2 to 5.
  const Instrument instrument = standard();
  std::vector<FingeredNote> notes = passage({{57}, {59}, {61}, {62}, {64}, {66}, {68}, {69}}, quarter / 2);
  finger_notes(notes, instrument, {});
  expect_pitches_kept(notes, instrument);
  for (const FingeredNote& note : notes) {
    if (note.fret == 0) continue;
    EXPECT_GE(note.fret, 2) << int{note.pitch};
    EXPECT_LE(note.fret, 5) << int{note.pitch};
  }
  EXPECT_EQ(measure_playability(notes, instrument, {}).shifts, 0);
}

TEST(Fingering, MelodyOverAnOpenBass) {
  // The low E rings for a whole bar under a melody in first position.
  const Instrument instrument = standard();
  std::vector<FingeredNote> notes = passage({{40, 59}, {60}, {62}, {64}});
  notes[0].duration = 4 * quarter;
  finger_notes(notes, instrument, {});
  expect_pitches_kept(notes, instrument);
  EXPECT_EQ(notes[0].string, 6);
  EXPECT_EQ(notes[0].fret, 0);
  for (std::size_t i = 1; i < notes.size(); ++i) {
    EXPECT_NE(notes[i].string, 6);
    EXPECT_LE(notes[i].fret, 5);
  }
}

TEST(Fingering, ShiftsOnceRatherThanTwice) {
  // Low (G2 is only on the sixth string's third fret), then high (E5 and
  // G5 need the twelfth position or above), then a line that can stay up.
  const Instrument instrument = standard();
  std::vector<FingeredNote> notes =
      passage({{43}, {45}, {47}, {48}, {76}, {79}, {76}, {79}, {71}, {69}, {67}, {69}, {71}}, quarter / 2);
  finger_notes(notes, instrument, {});
  expect_pitches_kept(notes, instrument);
  EXPECT_EQ(measure_playability(notes, instrument, {}).shifts, 1);
}

TEST(Fingering, EveryStrategyKeepsPitchesAndTheOptimumCostsLeast) {
  const Instrument instrument = standard();
  const std::vector<FingeredNote> music = passage(
      {{48, 52, 55, 60, 64}, {41, 48, 53, 57, 60, 65}, {62}, {76}, {43, 59, 62, 67}, {40, 41, 42, 43, 44, 45, 46}});
  double costs[3];
  const Strategy strategies[3] = {Strategy::optimal, Strategy::nearest, Strategy::lowest};
  for (int s = 0; s < 3; ++s) {
    std::vector<FingeredNote> notes = music;
    FingeringOptions options;
    options.strategy = strategies[s];
    costs[s] = finger_notes(notes, instrument, options);
    expect_pitches_kept(notes, instrument);
    EXPECT_DOUBLE_EQ(costs[s], fingering_cost(notes, instrument, options));
  }
  EXPECT_LE(costs[0], costs[1]);
  EXPECT_LE(costs[0], costs[2]);
}

TEST(Fingering, BaselinesFollowTheirRules) {
  const Instrument instrument = standard();
  // Highest note first: E4 takes the open first string under both; then B3
  // goes to the open second string (nearest: distance 0; lowest: fret 0).
  std::vector<FingeredNote> notes = passage({{59, 64}, {67}});
  FingeringOptions lowest;
  lowest.strategy = Strategy::lowest;
  finger_notes(notes, instrument, lowest);
  EXPECT_EQ(shape_of_chord({notes[0], notes[1]}), "xxxx00");
  EXPECT_EQ(notes[2].string, 1);  // G4: fret 3 on the first string is the lowest
  EXPECT_EQ(notes[2].fret, 3);

  // Nearest: after E5 and B4 at the twelfth fret, G4 stays up there on the
  // third string, where lowest takes the first string's third fret.
  notes = passage({{71, 76}, {67}});
  FingeringOptions nearest;
  nearest.strategy = Strategy::nearest;
  finger_notes(notes, instrument, nearest);
  EXPECT_EQ(notes[2].string, 3);
  EXPECT_EQ(notes[2].fret, 12);
}

TEST(Fingering, ChordsBeyondTheLimitsStillGetEveryNote) {
  const Instrument instrument = standard();
  // Seven notes on six strings: one string must take two.
  std::vector<FingeredNote> notes = passage({{40, 45, 50, 55, 59, 64, 69}});
  finger_notes(notes, instrument, {});
  expect_pitches_kept(notes, instrument);
  const Playability p = measure_playability(notes, instrument, {});
  EXPECT_EQ(p.hard_violations, 1);
  EXPECT_EQ(p.avoidable_violations, 0);
}

}  // namespace
}  // namespace fretwright::score
