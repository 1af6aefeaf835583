/*
 * Checks the two ways of finding measures from a meter map: the list up to an end tick and the
 * lookup for a single tick. Fixed cases pin down the list, which then serves as the reference for
 * the lookup.
 */
#include "score/measures.h"

#include <gtest/gtest.h>

namespace fretwright::score {
namespace {

TEST(Measures, FollowTheMeterMapAndCutAMeasureAtAChange) {
  // 4/4 at 0, 3/4 from tick 960 * 2 + 480 (inside the third measure), division 480.
  const std::vector<MeterChange> meters = {{0, 4, 4}, {2400, 3, 4}};
  const auto measures = measures_until(meters, 480, 4000);
  // A 4/4 measure lasts 1920 ticks, so the one begun at 1920 is cut at 2400 after 480. The 3/4
  // measures of 1440 follow from there, and the next start, 5280, is past the end.
  ASSERT_EQ(measures.size(), 4u);
  EXPECT_EQ(measures[0].start, 0);
  EXPECT_EQ(measures[1].start, 1920);
  EXPECT_EQ(measures[2].start, 2400);
  EXPECT_EQ(measures[2].numerator, 3);
  EXPECT_EQ(measures[3].start, 3840);
}

TEST(Measures, MeasureAtAgreesWithTheList) {
  // Covers an empty map, a change inside a measure, and a map with an entry before tick 0 and two
  // entries on one tick.
  const std::vector<MeterChange> maps[] = {{}, {{0, 4, 4}, {2400, 3, 4}}, {{-5, 6, 8}, {1000, 5, 4}, {1000, 7, 8}}};
  for (const std::vector<MeterChange>& meters : maps) {
    const auto measures = measures_until(meters, 480, 20000);
    std::size_t m = 0;
    // Ticks only rise, so m moves forward to the last measure starting at or before the tick.
    for (Tick tick = 0; tick < 20000; tick += 37) {
      while (m + 1 < measures.size() && measures[m + 1].start <= tick) ++m;
      const Measure found = measure_at(meters, 480, tick);
      ASSERT_EQ(found.start, measures[m].start) << tick;
      ASSERT_EQ(found.length, measures[m].length) << tick;
      ASSERT_EQ(found.numerator, measures[m].numerator) << tick;
    }
  }
  EXPECT_EQ(measure_at({}, 96, Tick{1} << 50).start, (Tick{1} << 50) / 384 * 384);
}

TEST(Measures, AnEmptyMapMeansFourFourAndTheCountIsBounded) {
  // An end of 0 still gives one measure; 385 is one tick past the first 384 and needs a second.
  EXPECT_EQ(measures_until({}, 96, 0).size(), 1u);
  EXPECT_EQ(measures_until({}, 96, 385).size(), 2u);
  // A 1/64 measure is shorter than one tick at this division, so the limit of 1000 has to end the
  // list.
  const auto bounded = measures_until({{0, 1, 64}}, 1, Tick{1} << 40, 1000);
  EXPECT_EQ(bounded.size(), 1000u);
}

}  // namespace
}  // namespace fretwright::score
