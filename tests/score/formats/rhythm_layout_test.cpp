#include "score/formats/rhythm_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "score/formats/format.h"
#include "tests/score/formats/score_fixture.h"

namespace fretwright::score {
namespace {

using testing::FingeredScoreBuilder;

// One measure as "v1: q q h | v2: ..." with values as w h q e s t (32nd),
// "." for a dot, "3" for a triplet, "r" for a rest, "R" for a measure rest,
// "~" for a tie to the next, "[" and "]" for a tuplet bracket, "*N" for a chord of N notes.
std::string describe(const RhythmLayout& layout, std::size_t measure) {
  static const char* const types = "whqest";
  std::string out;
  int voice = 0;
  const RhythmMeasure& m = layout.measures.at(measure);
  for (std::uint32_t e = m.first_event; e < m.first_event + m.event_count; ++e) {
    const RhythmEvent& event = layout.events[e];
    if (event.voice != voice) {
      if (voice != 0) out += " | ";
      out += "v" + std::to_string(event.voice) + ":";
      voice = event.voice;
    }
    out += ' ';
    if (event.tuplet_start) out += '[';
    if (event.measure_rest) {
      out += 'R';
      continue;
    }
    if (event.chord < 0) out += 'r';
    out += event.value.type >= 0 && event.value.type <= 5 ? types[event.value.type] : '?';
    if (event.value.dots > 0) out += '.';
    if (event.value.tuplet != 0) out += std::to_string(event.value.tuplet);
    if (event.chord >= 0 && layout.chords[static_cast<std::size_t>(event.chord)].count > 1) {
      out += "*" + std::to_string(layout.chords[static_cast<std::size_t>(event.chord)].count);
    }
    if (event.tied_to_next) out += '~';
    if (event.tuplet_stop) out += ']';
  }
  return out;
}

TEST(RhythmLayout, QuantizesToSixteenthsAndTripletsWithDotsTiesAndRests) {
  // Division 480: a sixteenth is 120 ticks, an eighth-note triplet 160.
  FingeredScoreBuilder score(480);
  score
      .note(5, 470, 64)    // a quarter played a little late
      .note(722, 230, 62)  // an eighth, a little late
      .note(960, 160, 60)
      .note(1120, 160, 59)
      .note(1280, 160, 57)       // a beat of triplets
      .note(1440, 960, 55)       // a half across the bar line
      .note(4 * 1920, 480, 52);  // after an empty measure
  const FingeredScore built = score.build();
  const RhythmGrid grid(built, 16);
  EXPECT_EQ(grid.divisions(), 12);
  const RhythmLayout layout = lay_out_part(built.parts[0], grid);
  ASSERT_EQ(layout.measures.size(), 5u);
  EXPECT_EQ(describe(layout, 0), "v1: q re e [e3 e3 e3] q~");
  EXPECT_EQ(describe(layout, 1), "v1: q rq rh");
  EXPECT_EQ(describe(layout, 2), "v1: R");
  EXPECT_EQ(describe(layout, 3), "v1: R");
  EXPECT_EQ(describe(layout, 4), "v1: q rq rh");
}

struct RhythmCase {
  const char* name;
  int numerator;
  int denominator;
  std::vector<std::array<int, 3>> notes;  // onset, duration (division 480), pitch
  const char* expected;                   // measure 1 as describe() writes it
};

std::vector<std::array<int, 3>> repeated(int onset, int step, int count, int pitch, int length) {
  std::vector<std::array<int, 3>> notes;
  for (int i = 0; i < count; ++i) notes.push_back({onset + i * step, length, pitch});
  return notes;
}

std::vector<std::array<int, 3>> joined(std::vector<std::array<int, 3>> a, const std::vector<std::array<int, 3>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Short rhythms with the notation an engraver gives them, under the default grid.
const RhythmCase rhythm_cases[] = {
    {"6/8: dotted quarter, quarter, eighth", 6, 8, {{0, 720, 64}, {720, 480, 65}, {1200, 240, 67}}, "v1: q. q e"},
    {"6/8: a quarter on the second eighth", 6, 8, {{0, 240, 64}, {240, 480, 65}}, "v1: e q rq."},
    {"6/8: a quarter over the middle", 6, 8, {{480, 480, 64}}, "v1: rq e~ e rq"},
    {"6/8: the whole bar", 6, 8, {{0, 1440, 64}}, "v1: h."},
    {"12/8: two beats from the second", 12, 8, {{720, 1440, 64}}, "v1: rq. q.~ q. rq."},
    {"4/4: eighth, three quarters off the beat, eighth",
     4,
     4,
     {{0, 240, 64}, {240, 480, 65}, {720, 480, 67}, {1200, 480, 69}, {1680, 240, 71}},
     "v1: e e~ e e~ e e~ e e"},
    {"4/4: quarter, half over the middle, quarter",
     4,
     4,
     {{0, 480, 64}, {480, 960, 65}, {1440, 480, 67}},
     "v1: q q~ q q"},
    {"3/4: quarter, half", 3, 4, {{0, 480, 64}, {480, 960, 65}}, "v1: q h"},
    {"4/4: dotted quarters from the beat",
     4,
     4,
     {{0, 720, 64}, {720, 240, 65}, {960, 720, 67}, {1680, 240, 69}},
     "v1: q. e q. e"},
    {"4/4: dotted eighth and sixteenth, sixteenth and dotted eighth",
     4,
     4,
     {{0, 360, 64}, {360, 120, 65}, {480, 120, 67}, {600, 360, 69}, {960, 960, 71}},
     "v1: e. s s e. h"},
    {"4/4: a tremolo in 32nds, played a little unevenly", 4, 4,
     joined(joined(repeated(0, 60, 4, 64, 55), repeated(243, 60, 4, 64, 50)), {{480, 1440, 65}}),
     "v1: t t t t t t t t q~ h"},
    {"4/4: triplets and sextuplets", 4, 4,
     joined(joined(repeated(0, 160, 3, 64, 160), repeated(480, 80, 6, 65, 80)), {{960, 960, 67}}),
     "v1: [e3 e3 e3] [s6 s6 s6 s6 s6 s6] h"},
    {"4/4: a staccato line", 4, 4, joined(repeated(0, 240, 4, 64, 110), repeated(960, 480, 2, 65, 300)),
     "v1: e e e e q q"},
    {"4/4: a held bass under a melody", 4, 4, joined({{0, 1920, 40}}, repeated(0, 480, 4, 64, 480)),
     "v1: q q q q | v2: w"},
    {"4/4: a bass that stops while the melody goes on", 4, 4, joined({{0, 960, 40}}, repeated(0, 480, 4, 64, 480)),
     "v1: q q q q | v2: h rh"},
};

TEST(RhythmLayout, ShortRhythmsAreWrittenAsEngraversWriteThem) {
  for (const RhythmCase& c : rhythm_cases) {
    FingeredScoreBuilder score(480);
    score.meter(0, c.numerator, c.denominator);
    for (const auto& [onset, duration, pitch] : c.notes) score.note(onset, duration, pitch);
    FingeredScore built = score.build();
    std::stable_sort(built.parts[0].notes.begin(), built.parts[0].notes.end(),
                     [](const FingeredNote& a, const FingeredNote& b) { return a.onset < b.onset; });
    const RhythmLayout layout = lay_out_part(built.parts[0], RhythmGrid(built, FormatOptions{}.quantize));
    EXPECT_EQ(describe(layout, 0), c.expected) << c.name;
  }
}

TEST(RhythmLayout, EighthsAreBeamedByBeat) {
  FingeredScoreBuilder score(480);
  score.meter(0, 6, 8);
  for (int i = 0; i < 6; ++i) score.note(i * 240, 240, 60 + i);
  const FingeredScore built = score.build();
  const RhythmLayout layout = lay_out_part(built.parts[0], RhythmGrid(built, 16));
  std::string beams;
  for (const RhythmEvent& event : layout.events) beams += "-bce"[static_cast<int>(event.beam)];
  EXPECT_EQ(beams, "bcebce");
}

TEST(RhythmLayout, DottedValuesAndBeatsStayVisible) {
  FingeredScoreBuilder score(96);
  score
      .note(0, 144, 64)     // dotted quarter
      .note(144, 48, 62)    // eighth
      .note(216, 168, 60);  // from the second sixteenth of beat 3 to the end
  const FingeredScore built = score.build();
  const RhythmLayout layout = lay_out_part(built.parts[0], RhythmGrid(built, 16));
  EXPECT_EQ(describe(layout, 0), "v1: q. e rs e.~ q");
}

TEST(RhythmLayout, HeldNotesUnderAMelodyGoToTheSecondVoice) {
  FingeredScoreBuilder score(480);
  score.note(0, 1920, 40)
      .note(0, 480, 64)
      .note(0, 480, 59)
      .note(480, 480, 62)
      .note(960, 960, 60)
      .note(1440, 480, 45);  // a third line where both voices sound: cuts the melody note
  const FingeredScore built = score.build();
  const RhythmLayout layout = lay_out_part(built.parts[0], RhythmGrid(built, 16));
  EXPECT_EQ(describe(layout, 0), "v1: q*2 q q q | v2: w");
}

TEST(RhythmLayout, TracksMarkedAsTheLowerVoiceStayThere) {
  FingeredScoreBuilder score(480);
  score.note(0, 960, 50, 2).note(960, 960, 48, 2).note(480, 480, 67);
  const FingeredScore built = score.build();
  const RhythmLayout layout = lay_out_part(built.parts[0], RhythmGrid(built, 16));
  EXPECT_EQ(describe(layout, 0), "v1: rq q rh | v2: h h");
}

TEST(RhythmLayout, AStringSoundsOneNoteAtATime) {
  FingeredScoreBuilder score(480);
  // A grace-like note just before the beat would land on the next note of its
  // string: it moves to the sixteenth before. A note held on a string ends
  // where the next one on it starts.
  score.note(0, 1920, 64).note(360 + 70, 40, 60).note(480, 480, 62).note(960, 960, 65);
  FingeredScore built = score.build();
  for (const int n : {1, 2}) built.parts[0].notes[static_cast<std::size_t>(n)].string = 2;
  const RhythmLayout layout = lay_out_part(built.parts[0], RhythmGrid(built, 16));
  EXPECT_EQ(describe(layout, 0), "v1: h h | v2: re. s q rh");
}

TEST(RhythmLayout, EveryNoteStartsOnceEvenInACrowd) {
  // Hundreds of one-tick notes on each string within two beats, as a damaged file has them.
  FingeredScoreBuilder score(96);
  for (int i = 0; i < 1200; ++i) score.note(960 + i / 6, 1, 40 + (i % 6) * 5 + i % 3);
  for (const int quantize : {16, 0}) {
    const FingeredScore built = score.build();
    const RhythmLayout layout = lay_out_part(built.parts[0], RhythmGrid(built, quantize));
    std::vector<int> starts(built.parts[0].notes.size(), 0);
    for (const RhythmEvent& event : layout.events) {
      if (event.chord < 0 || event.tied_from_previous) continue;
      const RhythmChord& chord = layout.chords[static_cast<std::size_t>(event.chord)];
      for (std::uint32_t k = 0; k < chord.count; ++k) ++starts[layout.chord_notes[chord.first + k]];
    }
    EXPECT_EQ(std::count(starts.begin(), starts.end(), 1), static_cast<long>(starts.size())) << quantize;
  }
}

TEST(RhythmLayout, UnquantizedKeepsTheTicks) {
  FingeredScoreBuilder score(96);
  score.note(7, 50, 64).note(100, 284, 62);
  const FingeredScore built = score.build();
  const RhythmGrid grid(built, 0);
  EXPECT_EQ(grid.divisions(), 96);
  const RhythmLayout layout = lay_out_part(built.parts[0], grid);
  const RhythmMeasure& m = layout.measures.at(0);
  Tick sounding = 0;
  for (std::uint32_t e = m.first_event; e < m.first_event + m.event_count; ++e) {
    const RhythmEvent& event = layout.events[e];
    if (event.chord >= 0) sounding += event.duration;
    if (e == m.first_event + 1) {
      EXPECT_EQ(event.offset, 7);
    }
  }
  EXPECT_EQ(sounding, 50 + 284);
}

TEST(RhythmLayout, AHugeGapStaysBounded) {
  FingeredScoreBuilder score(1);
  score.note(0, 1, 64).note(Tick{1} << 40, Tick{1} << 40, 62);
  const FingeredScore built = score.build();
  const RhythmGrid grid(built, 16);
  const RhythmLayout layout = lay_out_part(built.parts[0], grid);
  EXPECT_LE(grid.measures().size(), 10000u);
  EXPECT_LE(layout.events.size(), 3 * grid.measures().size());
  ASSERT_EQ(layout.chords.size(), 2u);
}

TEST(RhythmLayout, SilentMeasuresAreThoseOfOneMeasureRest) {
  // Measures 2 and 4 silent; a note tied from measure 5 into 7; a second voice alone in measure 9;
  // a short note just before the end of measure 10.
  FingeredScoreBuilder score(480);
  score.note(0, 480, 64)
      .note(3840, 960, 62)
      .note(8640, 4800, 60)
      .note(15360, 480, 40, 2)
      .note(15360 + 1920, 480, 67)
      .note(19200 - 30, 20, 65);
  const FingeredScore built = score.build();
  for (const int quantize : {16, 0}) {
    const RhythmGrid grid(built, quantize);
    const RhythmLayout layout = lay_out_part(built.parts[0], grid);
    const std::vector<bool> silent = silent_measures(built.parts[0], grid);
    ASSERT_EQ(silent.size(), layout.measures.size());
    for (std::size_t m = 0; m < silent.size(); ++m) {
      const RhythmMeasure& laid = layout.measures[m];
      EXPECT_EQ(silent[m], laid.event_count == 1 && layout.events[laid.first_event].measure_rest)
          << "measure " << m + 1 << ", quantize " << quantize << ": " << describe(layout, m);
    }
    EXPECT_TRUE(silent[1] && silent[3] && !silent[5] && !silent[6] && silent[7] && !silent[8]);
  }
}

}  // namespace
}  // namespace fretwright::score
