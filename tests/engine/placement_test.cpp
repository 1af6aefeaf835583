#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>

#include "tests/engine/tab_test_support.h"

// Counts the heap allocations of the whole test program.
namespace {
std::size_t allocation_count = 0;
}
void* operator new(std::size_t size) {
  ++allocation_count;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace fretwright::testing {
namespace {

constexpr int no_string = -1;

struct Placed {
  int string = no_string;  // no_string: no fret in the column
  int fret = 0;
  std::uint8_t label = LABEL_EMPTY;
  int hand = 0;  // last_fret afterwards
  bool operator==(const Placed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placed& p) {
  return out << "string " << p.string << " fret " << p.fret << " label " << int(p.label) << " hand " << p.hand;
}

// Fills one pitch into a fresh column with the hand at `hand`.
Placed place_one(TabFixture& f, int hand, int pitch) {
  f.prepare();
  f.placement.move_hand_to(hand);
  f.placement.fill_column(1, static_cast<std::uint8_t>(pitch), ' ', 0);
  const TabColumn& column = f.placement.column(1);
  Placed placed{no_string, 0, column.info_label, f.placement.last_fret()};
  for (int s = 0; s < 6; ++s) {
    if (column.frets[s] != NO_FRET) placed = {s, column.frets[s], column.info_label, f.placement.last_fret()};
  }
  return placed;
}

// The placement rules step by step as the passes describe them, with the
// octave loops run until they end or plainly never will.
Placed reference_placement(const Tuning& tuning, bool force_fit, int hand, int pitch) {
  auto n = static_cast<std::uint8_t>(pitch);
  if (!force_fit) {
    if (n < tuning[5]) return {no_string, 0, LABEL_TOO_LOW, hand};
  } else {
    int steps = 0;
    while (n < tuning[5] && steps++ < 1000) n = static_cast<std::uint8_t>(n + 12);
    while (n > static_cast<std::uint8_t>(tuning[0] + 15) && steps++ < 1000) n = static_cast<std::uint8_t>(n - 12);
    if (steps >= 1000) return {no_string, 0, LABEL_NO_FRET, hand};
  }
  for (int s = 0; s < 6; ++s) {
    if (tuning[s] == n) return {s, 0, LABEL_NOTE, 0};
  }
  for (int r = 1; r <= 19; ++r) {
    for (int s = 0; s < 6; ++s) {
      for (int f = hand - r; f <= hand + r - 1; ++f) {
        if (f < 0 || f > 21) continue;
        if (static_cast<std::uint8_t>(tuning[s] + f) == n) return {s, f, LABEL_NOTE, f};
      }
    }
  }
  return {no_string, 0, LABEL_NO_FRET, hand};
}

TEST(Placement, CasesInStandardTuning) {
  struct Case {
    int hand;
    int pitch;
    bool force_fit;
    Placed expected;
  };
  const Case cases[] = {
      {0, 67, false, {2, 0, LABEL_NOTE, 0}},    // open string
      {0, 69, false, {2, 2, LABEL_NOTE, 2}},    // pass 3 beats string 4 fret 7
      {2, 72, false, {1, 1, LABEL_NOTE, 1}},    // one fret down the neck
      {5, 64, false, {3, 2, LABEL_NOTE, 2}},    // tie with string 5 fret 7: lower index
      {12, 76, false, {0, 0, LABEL_NOTE, 0}},   // open strings come first
      {3, 97, false, {0, 21, LABEL_NOTE, 21}},  // fret 21, pass 19
      {2, 97, false, {no_string, 0, LABEL_NO_FRET, 2}},
      {0, 97, false, {no_string, 0, LABEL_NO_FRET, 0}},
      {21, 98, false, {no_string, 0, LABEL_NO_FRET, 21}},
      {21, 53, false, {no_string, 0, LABEL_NO_FRET, 21}},  // string 6 fret 1 is 20 passes away
      {7, 40, false, {no_string, 0, LABEL_TOO_LOW, 7}},    // too low: the hand stays
      {7, 40, true, {5, 0, LABEL_NOTE, 0}},                // raised to 52
      {0, 100, true, {0, 12, LABEL_NOTE, 12}},             // lowered to 88
      {0, 129, false, {no_string, 0, LABEL_NO_FRET, 0}},   // a bad pitch byte is a pitch, not a marker
      {0, 135, false, {no_string, 0, LABEL_NO_FRET, 0}},
      {0, 255, true, {0, 11, LABEL_NOTE, 11}},  // lowered to 87
  };
  for (const Case& c : cases) {
    TabFixture f;
    f.settings.force_fit = c.force_fit;
    EXPECT_EQ(place_one(f, c.hand, c.pitch), c.expected) << "hand " << c.hand << " pitch " << c.pitch;
  }
}

TEST(Placement, EveryHandAndPitchMatchesThePasses) {
  const std::array<Tuning, 6> tunings = {{
      standard_tuning,
      {76, 71, 67, 62, 57, 50},      // drop D
      {74, 71, 67, 62, 55, 50},      // open G
      {116, 111, 107, 102, 97, 92},  // transposed by -40
      {250, 245, 3, 10, 200, 120},   // custom deltas that wrap
      {241, 200, 150, 100, 50, 0},   // fret 15 of string 1 wraps to 0
  }};
  for (std::size_t t = 0; t < tunings.size(); ++t) {
    for (int force_fit = 0; force_fit <= 1; ++force_fit) {
      TabFixture f;
      f.tuning = tunings[t];
      f.settings.force_fit = static_cast<std::int16_t>(force_fit);
      for (int hand = 0; hand <= 21; ++hand) {
        for (int pitch = 0; pitch <= 255; ++pitch) {
          ASSERT_EQ(place_one(f, hand, pitch), reference_placement(tunings[t], force_fit, hand, pitch))
              << "tuning " << t << " force_fit " << force_fit << " hand " << hand << " pitch " << pitch;
        }
      }
    }
  }
}

TEST(Placement, ForceFitEndsWhenNoOctaveLandsInRange) {
  TabFixture f;
  f.settings.force_fit = 1;
  f.tuning = {0, 0, 0, 0, 0, 255};  // adding octaves to 0 never reaches 255
  EXPECT_EQ(place_one(f, 0, 0).label, LABEL_NO_FRET);
  f.tuning = {241, 200, 150, 100, 50, 0};  // taking octaves from 1 never reaches 0
  EXPECT_EQ(place_one(f, 0, 1).label, LABEL_NO_FRET);
}

TEST(Placement, NotesSharingAColumn) {
  TabFixture f;
  f.prepare();
  // Both on string 2: the second fret replaces the first.
  f.placement.fill_column(1, 72, ' ', 0);
  f.placement.fill_column(1, 73, 'C', 5);
  const TabColumn& chord = f.placement.column(1);
  EXPECT_EQ(chord.frets[1], 2);
  EXPECT_EQ(std::count(std::begin(chord.frets), std::end(chord.frets), NO_FRET), 5);
  EXPECT_EQ(chord.mark, 'C');
  EXPECT_EQ(chord.channel, 5);

  // A searched note keeps a "no fret" label; an open string makes it a note column.
  f.placement.fill_column(2, 98, ' ', 0);
  f.placement.fill_column(2, 72, ' ', 0);
  EXPECT_EQ(f.placement.column(2).info_label, LABEL_NO_FRET);
  EXPECT_EQ(f.placement.column(2).frets[1], 1);
  f.placement.fill_column(3, 98, ' ', 0);
  f.placement.fill_column(3, 71, ' ', 0);
  EXPECT_EQ(f.placement.column(3).info_label, LABEL_NOTE);

  // Columns outside the grid are left alone.
  EXPECT_EQ(f.placement.fill_column(-1, 64, ' ', 0), 0);
  EXPECT_EQ(f.placement.fill_column(f.placement.width(), 64, ' ', 0), 0);
  f.placement.fill_marker(f.placement.width(), LABEL_BAR);
}

TEST(Placement, ClearGridResetsColumnsAndHand) {
  TabFixture f;
  f.prepare();
  f.placement.start_track();
  for (int i = 0; i < 4; ++i) f.placement.place_note(69, 3, 'P', 24, 4, 4);
  ASSERT_EQ(f.placement.current_column(), 4);
  ASSERT_EQ(f.placement.last_fret(), 2);
  f.placement.clear_grid();
  EXPECT_EQ(f.placement.current_column(), 0);
  EXPECT_EQ(f.placement.last_string(), 3);
  EXPECT_EQ(f.placement.last_fret(), 0);
  for (int c = 0; c < f.placement.width(); ++c) {
    const TabColumn& column = f.placement.column(c);
    EXPECT_EQ(std::count(std::begin(column.frets), std::end(column.frets), NO_FRET), 6);
    EXPECT_EQ(column.info_label, LABEL_EMPTY);
    EXPECT_EQ(column.channel, NO_CHANNEL);
    EXPECT_EQ(column.mark, ' ');
  }
}

// Row 0 of every tab line of the track, one after the other.
std::vector<std::string> first_rows(const std::string& text) {
  std::vector<std::string> rows;
  const auto lines = lines_of(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool opens_block = (i == 0 || lines[i - 1].empty()) && i + 5 < lines.size();
    if (opens_block && std::none_of(&lines[i], &lines[i] + 6, [](const std::string& l) { return l.empty(); }))
      rows.push_back(lines[i]);
  }
  return rows;
}

struct Track {
  std::int16_t numerator;
  std::int16_t denominator;
  std::vector<std::int32_t> deltas;  // pitch 76, the open first string: "-0-" in row 0
};

TEST(Placement, BarLinesFromTheTimeSignature) {
  struct Case {
    const char* label;
    Track track;
    std::int32_t division;
    std::vector<std::string> rows;
    std::uint32_t ticks_after;
  };
  const Case cases[] = {
      {"a fifth quarter note after a bar", {4, 4, {0, 96, 96, 96, 96}}, 96, {"|---0--0--0--0-| |-0---|"}, 0},
      {"first note in column 1 whatever its delta", {4, 4, {200}}, 96, {"|---0---|"}, 200},
      {"two measures and a bit", {4, 4, {800}}, 96, {"|--| || |-0---|"}, 32},
      {"a note on the bar's tick comes after it", {4, 4, {384, 0}}, 96, {"|--| |-0---|"}, 0},
      {"3/4", {3, 4, {0, 96, 96, 96, 96}}, 96, {"|---0--0--0-| |-0--0---|"}, 96},
      {"6/8", {6, 8, {0, 144, 144, 144}}, 96, {"|---0--0-| |-0--0---|"}, 144},
      {"numerator 0: no bars", {0, 4, {0, 400, 400, 400}}, 96, {"|---0--0--0--0---|"}, 1200},
      {"denominator 0: no bars", {4, 0, {0, 400, 400, 400}}, 96, {"|---0--0--0--0---|"}, 1200},
      {"division 0: no bars", {4, 4, {0, 400, 400}}, 0, {"|---0--0--0---|"}, 800},
  };
  for (const Case& c : cases) {
    TabFixture f;
    f.division = c.division;
    f.add_track(c.track.numerator, c.track.denominator);
    for (std::int32_t delta : c.track.deltas) f.add_note(delta, 76);
    EXPECT_EQ(first_rows(f.print()), c.rows) << c.label;
    EXPECT_EQ(f.placement.current_ticks(), c.ticks_after) << c.label;
  }
}

TEST(Placement, LineBreaksAtTheLastColumn) {
  // 24/4 keeps bars away until wanted; a bar is due with the 25th note.
  struct Case {
    const char* label;
    int notes;
    std::int16_t numerator;
    std::vector<std::string> rows;
  };
  const std::string full_24 = "|--" + [] {
    std::string cells;
    for (int i = 0; i < 24; ++i) cells += "-0-";
    return cells;
  }();
  const Case cases[] = {
      // Column 24 holds the last note: the bar goes into column 25 and opens the next line.
      {"bar on the last column", 25, 24, {full_24 + "|  ", "  |-0---|"}},
      // Column 25 holds the last note, no bar: the note starts the next line.
      {"note after a full line", 26, 96, {full_24 + "-0-", "-0---|"}},
      // Column 25 holds the last note and a bar is due: an uncarried bar in column 0.
      {"bar after a full line", 26, 25, {full_24 + "-0-", "| |-0---|"}},
      // The end column alone on a new line.
      {"end column after a full line", 25, 96, {full_24 + "-0-", "--|"}},
  };
  for (const Case& c : cases) {
    TabFixture f;
    f.add_track(c.numerator, 4);
    for (int i = 0; i < c.notes; ++i) f.add_note(i == 0 ? 0 : 96, 76);
    EXPECT_EQ(first_rows(f.print()), c.rows) << c.label;
  }
}

TEST(Placement, BarCarriedOverIsSetUntilTheNextLineIsWritten) {
  TabFixture f;
  f.settings.tab_line_count = 10;
  f.prepare();
  f.placement.start_track();
  for (int i = 0; i < 8; ++i) f.placement.place_note(76, 0, ' ', i == 0 ? 0 : 1, 96, 4);  // columns 1 to 8
  EXPECT_FALSE(f.placement.bar_carried());
  f.placement.place_note(76, 0, ' ', 96 * 96 - 7, 96, 4);  // the measure ends: bar in column 9
  EXPECT_TRUE(f.placement.bar_carried());
  EXPECT_EQ(f.placement.current_column(), 1);
  EXPECT_EQ(f.placement.column(0).info_label, LABEL_BAR);
  EXPECT_EQ(f.placement.column(1).info_label, LABEL_NOTE);
  const auto rows = first_rows(f.written());
  EXPECT_EQ(rows, std::vector<std::string>{"|---0--0--0--0--0--0--0--0-|  "});
}

TEST(Placement, HugeDeltasDrawABoundedNumberOfBars) {
  for (std::int32_t delta : {0x0FFFFFFF, -1}) {
    TabFixture f;
    f.output.open_null();
    f.prepare();
    f.placement.start_track();
    f.placement.place_note(76, 0, ' ', 100, 4, 4);
    f.placement.place_note(76, 0, ' ', delta, 4, 4);
    EXPECT_EQ(f.placement.current_ticks(), (100u + static_cast<std::uint32_t>(delta)) % 384u) << delta;
  }
}

TEST(Placement, PlacingNotesAllocatesNothing) {
  TabFixture f;
  f.output.open_null();
  f.settings.show_channel_line = 1;
  f.settings.show_special_line = 1;
  f.settings.show_chord_line = 1;
  f.prepare();
  f.placement.start_track();
  const std::size_t before = allocation_count;
  for (int i = 0; i < 2000; ++i) {
    // Chords, lines written out, bars, carried bars.
    f.placement.place_note(static_cast<std::uint8_t>(40 + i % 60), static_cast<std::uint8_t>(i % 16), 'C',
                           i % 3 == 0 ? 0 : 50 * (i % 7), 4, 4);
  }
  EXPECT_EQ(allocation_count, before);
}

TEST(Placement, DebugLines) {
  TabFixture f;
  f.prepare();
  f.placement.start_track();
  f.placement.place_note(64, 0, ' ', 300, 4, 4);
  f.settings.debug = 1;
  f.placement.place_note(64, 0, ' ', 100, 4, 4);
  EXPECT_EQ(f.written(), "Note = 64, DT = 100.\r\ncurrent_ticks before: 300.\r\ncurrent_ticks after: 16.\r\n");

  // Without bar lines the ticks add up past 2^31; "%ld" shows them as a
  // signed 32-bit long.
  f.settings.debug = 0;
  f.placement.place_note(64, 0, ' ', static_cast<std::int32_t>(3000000000u - 16u), 0, 4);
  f.written();
  f.settings.debug = 1;
  f.placement.place_note(64, 0, ' ', 100, 0, 4);
  EXPECT_EQ(f.written(),
            "Note = 64, DT = 100.\r\ncurrent_ticks before: -1294967296.\r\ncurrent_ticks after: -1294967196.\r\n");
}

}  // namespace
}  // namespace fretwright::testing
