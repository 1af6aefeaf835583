/*
 * Checks that a tuning number, custom deltas and a transposition give the right six open-string
 * pitches, highest string first, and that pitches get the right note names.
 */
#include "engine/tuning.h"

#include <gtest/gtest.h>

namespace fretwright {
namespace {

TEST(Tuning, PresetsTransposeAndCustomDeltas) {
  struct Case {
    int tuning;
    int transpose;
    std::array<std::int16_t, 6> deltas;
    Tuning expected;
  };
  // Transposing moves the strings the other way: 2 turns 74 into 72, and -5 turns 76 into 81.
  // Deltas count only for tuning 4, and by their low byte as a signed number: 256 adds 0, 255
  // takes 1 off 71. The unknown tuning 9 gives the standard strings.
  const std::vector<Case> cases = {
      {0, 0, {}, {76, 71, 67, 62, 57, 52}},
      {1, 0, {}, {76, 71, 67, 62, 57, 50}},
      {2, 0, {}, {74, 71, 67, 62, 55, 50}},
      {3, 0, {}, {74, 69, 67, 62, 57, 50}},
      {2, 2, {}, {72, 69, 65, 60, 53, 48}},
      {0, 12, {}, {64, 59, 55, 50, 45, 40}},
      {0, -5, {}, {81, 76, 72, 67, 62, 57}},
      {4, 0, {0, 0, 0, 0, 0, -2}, {76, 71, 67, 62, 57, 50}},
      {4, 0, {256, 255, 0, 0, 0, 0}, {76, 70, 67, 62, 57, 52}},
      {1, 0, {5, 5, 5, 5, 5, 5}, {76, 71, 67, 62, 57, 50}},
      {9, 0, {}, {76, 71, 67, 62, 57, 52}},
  };
  for (const auto& c : cases) {
    ConversionSettings settings;
    settings.tuning = static_cast<std::int16_t>(c.tuning);
    settings.transpose = static_cast<std::int8_t>(c.transpose);
    for (int i = 0; i < 6; ++i) settings.custom_deltas[i] = c.deltas[static_cast<std::size_t>(i)];
    EXPECT_EQ(prepare_tuning(settings), c.expected) << "tuning " << c.tuning << " transpose " << c.transpose;
  }
}

TEST(Tuning, NoteNames) {
  struct Case {
    unsigned pitch;
    const char* name;
  };
  // The octave is the pitch divided by 12, also above 127: 255 is 21 * 12 + 3, so D#21.
  for (const Case& c : {Case{0, "C0"}, Case{1, "C#0"}, Case{52, "E4"}, Case{59, "B4"}, Case{60, "C5"}, Case{61, "C#5"},
                        Case{76, "E6"}, Case{120, "C10"}, Case{127, "G10"}, Case{128, "G#10"}, Case{255, "D#21"}})
    EXPECT_STREQ(note_name(c.pitch), c.name);
}

}  // namespace
}  // namespace fretwright
