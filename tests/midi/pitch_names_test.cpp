/*
 * Checks note names under both octave numberings, which differ by one octave for the same pitch.
 */
#include "midi/pitch_names.h"

#include <gtest/gtest.h>

namespace fretwright::midi {
namespace {

TEST(PitchNames, TheOctaveFollowsTheNumbering) {
  struct Case {
    int pitch;
    const char* middle_c_4;
    const char* middle_c_5;
  };
  // 255 is 21 * 12 + 3, so D# in octave 21 or, one lower, 20. Negative pitches need division
  // rounding down: -1 is B of the octave below pitch 0.
  const Case cases[] = {{60, "C4", "C5"},   {0, "C-1", "C0"},      {11, "B-1", "B0"},  {64, "E4", "E5"},
                        {127, "G9", "G10"}, {255, "D#20", "D#21"}, {-1, "B-2", "B-1"}, {-12, "C-2", "C-1"}};
  for (const Case& c : cases) {
    EXPECT_EQ(pitch_name(c.pitch, OctaveNumbering::middle_c_4), c.middle_c_4) << c.pitch;
    EXPECT_EQ(pitch_name(c.pitch, OctaveNumbering::middle_c_5), c.middle_c_5) << c.pitch;
  }
}

}  // namespace
}  // namespace fretwright::midi
