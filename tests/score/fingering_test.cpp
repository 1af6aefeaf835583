#include "score/fingering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "score/fingering_grips.h"
#include "score/fingering_layout.h"
#include "score/fingering_style.h"
#include "score/instrument.h"
#include "score/playability.h"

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

// The chords in eighths, fingered as `convert` fingers a part of `program`.
std::vector<FingeredNote> fingered_part(const std::vector<std::vector<int>>& chords, int program,
                                        const Instrument& instrument) {
  std::vector<FingeredNote> notes = passage(chords, quarter / 2);
  FingeringOptions options;
  options.weights = weights_for_part(program, notes);
  finger_notes(notes, instrument, options);
  expect_pitches_kept(notes, instrument);
  return notes;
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

struct GripCase {
  const char* tab;  // from the lowest string to the highest, "x" for a string left out
  bool fits;
};

class Grips : public ::testing::TestWithParam<GripCase> {};

TEST_P(Grips, AreTheChordShapesGuitaristsLearn) {
  std::vector<std::int8_t> strings;
  std::vector<std::int8_t> frets;
  const std::string tab = GetParam().tab;
  for (std::size_t k = 0; k < tab.size(); ++k) {
    if (tab[k] == 'x') continue;
    strings.push_back(static_cast<std::int8_t>(tab.size() - 1 - k));
    frets.push_back(static_cast<std::int8_t>(tab[k] == 'T' ? 10 : tab[k] - '0'));
  }
  EXPECT_EQ(fingering::fits_common_grip(strings.data(), frets.data(), static_cast<int>(strings.size())),
            GetParam().fits)
      << tab;
}

INSTANTIATE_TEST_SUITE_P(Table, Grips,
                         ::testing::Values(GripCase{"x32010", true},     // open C
                                           GripCase{"x0222x", true},     // part of open A
                                           GripCase{"577xxx", true},     // a power chord: E's shape at 5
                                           GripCase{"x57775", true},     // A's shape behind a barre at 5
                                           GripCase{"8TT988", true},     // E's, at 8, with a fret of two digits
                                           GripCase{"320003", true},     // open G
                                           GripCase{"542225", false},    // G's shape does not move
                                           GripCase{"xx2454", false},    // nor D's
                                           GripCase{"5x222x", false},    // a string jumped over
                                           GripCase{"x02xxx", false},    // two notes are no grip
                                           GripCase{"x3201x0", false}),  // a seventh string
                         [](const ::testing::TestParamInfo<GripCase>& param) {
                           return "case" + std::to_string(param.index);
                         });

struct PassageCase {
  const char* what;
  std::vector<std::vector<int>> chords;  // pitches, a chord an eighth
  int program;                           // whose weights finger it
  std::vector<const char*> expected;     // "string/fret" of each note, in order ("" for any)
};

// Fingerings as guitarists write them, whole passages at a time.
class Passages : public ::testing::TestWithParam<PassageCase> {};

TEST_P(Passages, AreFingeredAsAGuitaristWould) {
  const Instrument instrument = standard();
  const std::vector<FingeredNote> notes = fingered_part(GetParam().chords, GetParam().program, instrument);
  ASSERT_EQ(notes.size(), GetParam().expected.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const std::string where = std::to_string(notes[i].string) + "/" + std::to_string(notes[i].fret);
    if (*GetParam().expected[i] != 0) {
      EXPECT_EQ(where, GetParam().expected[i]) << GetParam().what << ", note " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Passages,
    ::testing::Values(
        // Aguado, Op. 11 No. 1: the D major arpeggio of bar 1 in first position.
        PassageCase{"arpeggio in first position",
                    {{50}, {54}, {57}, {62}, {57}, {54}},
                    24,
                    {"4/0", "4/4", "3/2", "2/3", "3/2", "4/4"}},
        // The riff of a lead guitar in its box at the twelfth fret.
        PassageCase{"riff at fret 12", {{78}, {69}, {76}, {69}, {74}}, 30, {"1/14", "", "1/12", "", ""}},
        // A lead melody sung on the top string between frets 14 and 19, not
        // crammed into one position at the top of the neck.
        PassageCase{"melody on the top string",
                    {{73}, {78}, {81}, {83}, {81}, {79}, {83}, {81}, {79}, {78}, {81}},
                    30,
                    {"", "1/14", "1/17", "1/19", "1/17", "1/15", "1/19", "1/17", "1/15", "1/14", "1/17"}},
        // E major up at the twelfth fret, frets 12 to 16 on two strings: the
        // frets are narrow there, so the hand stays and the little finger
        // stretches to the sixteenth.
        PassageCase{"a stretch high up the neck",
                    {{76}, {78}, {80}, {78}, {76}, {71}, {73}, {75}},
                    25,
                    {"1/12", "1/14", "1/16", "1/14", "1/12", "2/12", "2/14", "2/16"}},
        // A rock rhythm part's power chords in their movable shapes at the
        // fifth fret, not open strings and a fret jumped over.
        PassageCase{
            "power chords at the fifth fret",
            {{50, 57, 62}, {52, 59, 64}, {50, 57, 62}, {45, 52, 57}, {50, 57, 62}},
            30,
            {"5/5", "4/7", "3/7", "5/7", "4/9", "3/9", "5/5", "4/7", "3/7", "6/5", "5/7", "4/7", "5/5", "4/7", "3/7"}}),
    [](const ::testing::TestParamInfo<PassageCase>& param) { return "case" + std::to_string(param.index); });

struct WeightsCase {
  const char* what;
  std::vector<std::vector<int>> chords;
  int program;
  const FingeringWeights* expected;
};

// An electric guitar's lead line is fingered with weights of its own.
class PartWeights : public ::testing::TestWithParam<WeightsCase> {};

TEST_P(PartWeights, FollowTheProgramAndTheLine) {
  std::vector<FingeredNote> notes = passage(GetParam().chords, quarter / 2);
  std::reverse(notes.begin(), notes.end());  // the order of the notes does not matter
  EXPECT_EQ(&weights_for_part(GetParam().program, notes), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PartWeights,
    ::testing::Values(
        WeightsCase{"a lick above middle C", {{64}, {67}, {69}, {71}, {69}, {67}}, 30, &electric_lead_weights},
        WeightsCase{"half of it at middle C", {{60}, {62}, {55}, {57}}, 29, &electric_lead_weights},
        WeightsCase{"the lick on a steel-string guitar", {{64}, {67}, {69}, {71}, {69}, {67}}, 25, &steel_weights},
        WeightsCase{"the lick on a nylon-string guitar", {{64}, {67}, {69}, {71}, {69}, {67}}, 24, &nylon_weights},
        WeightsCase{"a riff below middle C", {{40}, {43}, {45}, {47}, {45}, {64}}, 30, &electric_weights},
        WeightsCase{"a chord every fifth onset", {{64}, {67}, {69}, {71}, {60, 64, 67}}, 30, &electric_weights},
        WeightsCase{"power chords", {{50, 57, 62}, {52, 59, 64}}, 30, &electric_weights},
        WeightsCase{"no notes", {}, 30, &electric_weights}),
    [](const ::testing::TestParamInfo<WeightsCase>& param) { return "case" + std::to_string(param.index); });

struct BoxCase {
  const char* what;
  std::vector<std::vector<int>> chords;
  int program;
  int lowest_fret;  // the box: no open string, every fret from here to three above
};

// Licks and riffs stay in one box of four frets (a stretch besides), each
// time they come round alike.
class Boxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(Boxes, KeepTheirPosition) {
  const Instrument instrument = standard();
  std::vector<std::vector<int>> chords;
  for (int repeat = 0; repeat < 3; ++repeat)
    chords.insert(chords.end(), GetParam().chords.begin(), GetParam().chords.end());
  chords.push_back(GetParam().chords.front());  // it ends where it began
  const std::vector<FingeredNote> notes = fingered_part(chords, GetParam().program, instrument);
  const std::size_t length = GetParam().chords.size();
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_GE(notes[i].fret, GetParam().lowest_fret) << GetParam().what << ", note " << i;
    EXPECT_LE(notes[i].fret, GetParam().lowest_fret + 4) << GetParam().what << ", note " << i;
    if (i >= length) {
      EXPECT_EQ(notes[i].string, notes[i - length].string) << GetParam().what << ", note " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Boxes,
    ::testing::Values(
        BoxCase{"riff on strings 3 to 1 at frets 12 to 15", {{78}, {69}, {76}, {69}, {74}}, 30, 12},
        BoxCase{"blues lick in A minor", {{69}, {67}, {64}, {62}, {60}, {57}, {55}, {57}, {60}, {62}, {64}}, 27, 2}),
    [](const ::testing::TestParamInfo<BoxCase>& param) { return "case" + std::to_string(param.index); });

TEST(Fingering, AMelodyRingsOverItsArpeggio) {
  // B4 A4 G4 each held for a bar over an arpeggio of eighths below them:
  // no arpeggio note may land on the melody's string and stop it.
  const Instrument instrument = standard();
  std::vector<FingeredNote> notes;
  const int melody[] = {71, 69, 67};
  Tick onset = 0;
  for (int bar = 0; bar < 3; ++bar) {
    for (int i = 0; i < 6; ++i) {
      const int pitches[] = {40, 59, 55, 59, 55, 59};
      FingeredNote note;
      note.onset = onset + i * quarter / 2;
      note.duration = quarter / 2;
      note.pitch = note.source_pitch = static_cast<std::uint8_t>(pitches[i]);
      if (i == 0) {
        FingeredNote top = note;
        top.duration = 3 * quarter;
        top.pitch = top.source_pitch = static_cast<std::uint8_t>(melody[bar]);
        notes.push_back(top);
      }
      notes.push_back(note);
    }
    onset += 3 * quarter;
  }
  finger_notes(notes, instrument, {});
  expect_pitches_kept(notes, instrument);
  EXPECT_EQ(measure_playability(notes, instrument, {}).notes_cut_short, 0);
}

TEST(Fingering, AnElectricGuitarsChordsKeepTheirVoicesInStringOrder) {
  // Rock guitarists (nearly) never put a chord's higher note on a lower
  // string: sixths rising by semitones, and a chord over an open A.
  const Instrument instrument = standard();
  for (const std::vector<std::vector<int>>& chords :
       {std::vector<std::vector<int>>{{55, 64}, {56, 65}, {57, 66}, {58, 67}, {59, 68}, {60, 69}},
        std::vector<std::vector<int>>{{45, 55, 60, 66}, {46, 56, 61, 67}, {47, 57, 62, 68}, {48, 58, 63, 69}}}) {
    const std::vector<FingeredNote> notes = fingered_part(chords, 30, instrument);
    for (const FingeredNote& a : notes)
      for (const FingeredNote& b : notes)
        if (a.onset == b.onset && a.pitch > b.pitch) {
          EXPECT_LT(a.string, b.string) << "pitch " << int{a.pitch} << " at tick " << a.onset;
        }
  }
}

TEST(Fingering, AnElectricGuitarsSixthsAndOctavesStayInOnePlace) {
  // Dyads rising by semitones (sixths) and by steps (octaves): a rock
  // guitarist keeps them in one place, the octaves a string apart, rather
  // than on neighbouring strings up and down the neck.
  const Instrument instrument = standard();
  struct Case {
    const char* what;
    std::vector<std::vector<int>> chords;
    bool skips_a_string;
  };
  for (const Case& c : {Case{"sixths", {{55, 64}, {56, 65}, {57, 66}, {58, 67}, {59, 68}, {60, 69}}, false},
                        Case{"octaves", {{52, 64}, {53, 65}, {55, 67}, {57, 69}}, true}}) {
    const std::vector<FingeredNote> notes = fingered_part(c.chords, 30, instrument);
    int low = 99;
    int high = 0;
    for (const FingeredNote& n : notes)
      if (n.fret > 0) {
        low = std::min(low, n.fret);
        high = std::max(high, n.fret);
      }
    EXPECT_LE(high - low, 5) << c.what << ": frets " << low << " to " << high;
    for (std::size_t i = 0; c.skips_a_string && i + 1 < notes.size(); i += 2) {
      EXPECT_EQ(std::abs(notes[i].string - notes[i + 1].string), 2) << c.what << " at tick " << notes[i].onset;
    }
  }
}

TEST(Fingering, APitchComesBackOnItsStringWhileItIsRecent) {
  // B3 on the open string in a lick, a turn high on the top string, and B3
  // again: soon after, on the string it sounded on; two bars later, where
  // the hand is (the electric guitar's pitches count as recent for seven
  // quarters).
  const Instrument instrument = standard();
  FingeringOptions options;
  options.weights = electric_weights;
  for (const Tick rest : {Tick{0}, Tick{8 * quarter}}) {
    std::vector<FingeredNote> notes = passage({{59}, {62}, {55}, {69}, {71}, {70}, {71}, {59}}, quarter / 2);
    for (std::size_t i = 4; i < notes.size(); ++i) notes[i].onset += rest + quarter;
    finger_notes(notes, instrument, options);
    expect_pitches_kept(notes, instrument);
    const std::string first = std::to_string(notes.front().string) + "/" + std::to_string(notes.front().fret);
    const std::string again = std::to_string(notes.back().string) + "/" + std::to_string(notes.back().fret);
    EXPECT_EQ(first, "2/0");
    EXPECT_EQ(again, rest == 0 ? "2/0" : "3/4") << "after a rest of " << rest << " ticks";
  }
}

TEST(Fingering, AnArpeggioFigureKeepsItsStringsWhenItsChordMoves) {
  // A bar of sixteenths over E minor, again, then the same a fourth up: a
  // guitarist keeps the figure's strings and moves the hand to the fifth
  // fret, rather than playing it open a string higher.
  const std::vector<int> figure = {40, 52, 47, 55, 52, 59, 55, 64, 59, 64, 55, 59, 52, 55, 47, 52};
  std::vector<std::vector<int>> chords;
  for (const int up : {0, 0, 5, 5})
    for (const int pitch : figure) chords.push_back({pitch + up});
  std::vector<FingeredNote> notes = passage(chords, quarter / 4);
  FingeringOptions options;
  options.weights = weights_for_program(24);
  const Instrument instrument = standard();
  finger_notes(notes, instrument, options);
  expect_pitches_kept(notes, instrument);
  std::string first;
  std::string moved;
  for (std::size_t i = 0; i < figure.size(); ++i) {
    first += std::to_string(notes[i].string);
    moved += std::to_string(notes[i + 2 * figure.size()].string);
  }
  EXPECT_EQ(moved, first);
}

struct FigureCase {
  const char* what;
  std::vector<int> pitches;
  std::vector<int> sixteenths;  // per note, over and over; empty: every note a sixteenth
  int period;                   // found for the last note
};

class Figures : public ::testing::TestWithParam<FigureCase> {};

TEST_P(Figures, AreFoundWhereAFigureRepeats) {
  const FigureCase& c = GetParam();
  std::vector<FingeredNote> notes;
  Tick onset = 0;
  for (std::size_t i = 0; i < c.pitches.size(); ++i) {
    const Tick length = (c.sixteenths.empty() ? 1 : c.sixteenths[i % c.sixteenths.size()]) * quarter / 4;
    FingeredNote note;
    note.onset = onset;
    note.duration = length;
    note.pitch = note.source_pitch = static_cast<std::uint8_t>(c.pitches[i]);
    notes.push_back(note);
    onset += length;
  }
  const fingering::ChordLayout layout = fingering::layout_chords(notes);
  fingering::ChordTiming timing = fingering::time_chords(notes, layout, quarter);
  fingering::find_figures(layout, timing);
  ASSERT_EQ(timing.period.size(), notes.size());
  EXPECT_EQ(timing.period.back(), c.period) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Figures,
    ::testing::Values(FigureCase{"an arpeggio, its chord moving",
                                 {40, 52, 47, 55, 59, 55, 47, 52, 45, 57, 52, 60, 64, 60, 52, 57,
                                  40, 52, 47, 55, 59, 55, 47, 52, 43, 55, 50, 59, 62, 59, 50, 55},
                                 {},
                                 8},
                      FigureCase{"a scale, the same steps each octave",
                                 {40, 42, 44, 45, 47, 49, 51, 52, 54, 56, 57, 59, 61, 63, 64, 66, 68, 69},
                                 {},
                                 0},
                      FigureCase{"an arpeggio in another rhythm each time",
                                 {40, 52, 47, 55, 59, 55, 47, 52, 40, 52, 47, 55,
                                  59, 55, 47, 52, 40, 52, 47, 55, 59, 55, 47, 52},
                                 {1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1},
                                 0}),
    [](const ::testing::TestParamInfo<FigureCase>& param) { return "case" + std::to_string(param.index); });

TEST(Fingering, AHeldBassTakesAFingerWithinTheSpan) {
  // D3 held for three beats under A4 and the notes after it: the bass on the
  // fifth string, within reach of the melody, not six frets away on the sixth.
  const Instrument instrument = standard();
  std::vector<FingeredNote> notes = passage({{50, 69}, {67}, {66}});
  notes[0].duration = 3 * quarter;
  finger_notes(notes, instrument, {});
  expect_pitches_kept(notes, instrument);
  const Playability p = measure_playability(notes, instrument, {});
  EXPECT_EQ(p.hard_violations, 0);
  EXPECT_EQ(p.notes_cut_short, 0);
  for (const FingeredNote& note : notes) {
    if (note.pitch == 50) {
      EXPECT_NE(note.string, 6);
    }
  }
}

TEST(Fingering, HeldNotesCountAgainstTheSpan) {
  // A6 high on the first string while a low fretted bass still sounds: a
  // violation whatever the strategy, since no fingering reaches both.
  const Instrument instrument = standard();
  std::vector<FingeredNote> notes = passage({{41}, {93}});
  notes[0].duration = 2 * quarter;
  FingeringOptions lowest;
  lowest.strategy = Strategy::lowest;
  finger_notes(notes, instrument, lowest);
  const Playability p = measure_playability(notes, instrument, lowest);
  EXPECT_EQ(p.hard_violations, 1);
  EXPECT_EQ(p.avoidable_violations, 0);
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

// Notes at given ticks: {onset, duration, pitch}; string and fret when given.
struct Timed {
  Tick onset;
  Tick duration;
  int pitch;
  int string = 0;
  int fret = 0;
};

std::vector<FingeredNote> timed(const std::vector<Timed>& list) {
  std::vector<FingeredNote> notes;
  for (const Timed& t : list) {
    FingeredNote note;
    note.onset = t.onset;
    note.duration = t.duration;
    note.pitch = note.source_pitch = static_cast<std::uint8_t>(t.pitch);
    note.string = t.string;
    note.fret = t.fret;
    notes.push_back(note);
  }
  return notes;
}

struct HeldCase {
  const char* what;
  int division;
  std::vector<Timed> notes;
};

void PrintTo(const HeldCase& held, std::ostream* out) { *out << held.what; }

// Passages of the guitar pieces where held notes decide the fingering: the
// optimum keeps every chord within the limits that some fingering keeps.
class HeldPassages : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldPassages, KeepTheLimitsWhereTheyCanBeKept) {
  const Instrument instrument = standard();
  std::vector<FingeredNote> notes = timed(GetParam().notes);
  FingeringOptions options;
  options.division = GetParam().division;
  finger_notes(notes, instrument, options);
  expect_pitches_kept(notes, instrument);
  EXPECT_EQ(measure_playability(notes, instrument, options).avoidable_violations, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, HeldPassages,
                         ::testing::Values(
                             // Giuliani, Op. 50: E3 under B5, which no fingering reaches; E5 after
                             // it reaches the bass when the bass is at 6/12, not 5/7.
                             HeldCase{"a chord beyond the limits, then a note with its bass",
                                      quarter,
                                      {{0, 960, 52}, {0, 240, 83}, {240, 240, 76}, {480, 240, 83}}},
                             // Carcassi, Op. 60 No. 24: a chord three times, a grace note and E5
                             // at 1/12 under the last: the chord is played in the ninth position,
                             // dearer by itself, from the first time on.
                             HeldCase{"a chord that a later note needs in another position",
                                      384,
                                      {{0, 192, 49},
                                       {0, 192, 56},
                                       {0, 192, 61},
                                       {0, 192, 64},
                                       {192, 192, 49},
                                       {192, 192, 56},
                                       {192, 192, 61},
                                       {192, 192, 64},
                                       {384, 192, 49},
                                       {384, 192, 56},
                                       {384, 192, 61},
                                       {384, 52, 64},
                                       {436, 43, 68},
                                       {480, 96, 76},
                                       {576, 96, 75},
                                       {672, 96, 76}}},
                             // Horetzky: a turn on E5 under a held E3 and G4, then E5 and G5, which
                             // cannot sound with them: the bass is let go there, not in the turn.
                             HeldCase{"a turn under held notes before a chord that lets them go",
                                      384,
                                      {{0, 576, 52},
                                       {0, 576, 67},
                                       {0, 159, 76},
                                       {159, 10, 78},
                                       {170, 10, 76},
                                       {181, 10, 75},
                                       {192, 96, 76},
                                       {288, 96, 78},
                                       {384, 192, 76},
                                       {384, 192, 79},
                                       {768, 288, 67},
                                       {1056, 96, 69},
                                       {1152, 768, 55},
                                       {1152, 768, 67},
                                       {1152, 384, 71},
                                       {1536, 384, 79}}}),
                         [](const ::testing::TestParamInfo<HeldCase>& param) {
                           return "case" + std::to_string(param.index);
                         });

TEST(Playability, HeldNotesTakeOneFingerAcrossABarre) {
  // E3 B4 at the twelfth fret, D#4 and A4 above them, held under G5 at 1/15:
  // five fretted notes, the first finger laid across the twelfth fret.
  const Instrument instrument = standard();
  const std::vector<FingeredNote> notes = timed(
      {{0, 480, 52, 6, 12}, {0, 480, 63, 4, 13}, {0, 480, 69, 3, 14}, {0, 480, 71, 2, 12}, {240, 240, 79, 1, 15}});
  EXPECT_EQ(measure_playability(notes, instrument, {}).hard_violations, 0);
}

TEST(Playability, ANoteLetGoCountsAgainstNoLaterChord) {
  // E3 at 6/12 held under C#6, which only the first string's 21st fret has:
  // the bass is let go there, and E5 at 2/17 after it breaks no limit.
  const Instrument instrument = standard();
  const std::vector<FingeredNote> notes = timed({{0, 960, 52, 6, 12}, {240, 240, 85, 1, 21}, {480, 240, 76, 2, 17}});
  const Playability p = measure_playability(notes, instrument, {});
  EXPECT_EQ(p.hard_violations, 1);
  EXPECT_EQ(p.avoidable_violations, 0);
}

}  // namespace
}  // namespace fretwright::score
