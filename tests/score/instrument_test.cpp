/*
 * Checks how tunings, given by name or as a list of notes, become open pitches, and how fret count
 * and capo are validated on top. A table drives the tuning cases through one parameterized test,
 * while make_instrument is called directly for the limits that depend on more than the tuning.
 */
#include "score/instrument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fretwright::score {
namespace {

struct TuningCase {
  const char* tuning;
  std::vector<std::uint8_t> open;  // lowest first; empty when the tuning is refused
};

class Tunings : public ::testing::TestWithParam<TuningCase> {};

TEST_P(Tunings, GiveOpenPitchesLowestFirst) {
  std::vector<std::uint8_t> open;
  const Status parsed = parse_tuning(GetParam().tuning, open);
  const bool ok = parsed.ok();
  const std::string& error = parsed.message();
  // An empty expected list marks a tuning that must be refused, with an error that mentions the
  // word "tuning".
  if (GetParam().open.empty()) {
    EXPECT_FALSE(ok) << GetParam().tuning;
    EXPECT_NE(error.find("tuning"), std::string::npos);
  } else {
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(open, GetParam().open) << GetParam().tuning;
  }
}

// Notes are MIDI numbers, with E2 as 40, C-1 as 0 and G9 as 127. Spaces and commas both separate,
// and the strings need neither rise nor differ, as "C-1 G9 C4 C4" shows. Three strings or nine are
// refused, as are the letter H and G#9, which would be 128.
INSTANTIATE_TEST_SUITE_P(
    Table, Tunings,
    ::testing::Values(TuningCase{"standard", {40, 45, 50, 55, 59, 64}}, TuningCase{"drop-d", {38, 45, 50, 55, 59, 64}},
                      TuningCase{"open-g", {38, 43, 50, 55, 59, 62}}, TuningCase{"d-modal", {38, 45, 50, 55, 57, 62}},
                      TuningCase{"dadgad", {38, 45, 50, 55, 57, 62}}, TuningCase{"open-d", {38, 45, 50, 54, 57, 62}},
                      TuningCase{"open-e", {40, 47, 52, 56, 59, 64}}, TuningCase{"half-down", {39, 44, 49, 54, 58, 63}},
                      TuningCase{"seven-string", {35, 40, 45, 50, 55, 59, 64}}, TuningCase{"bass", {28, 33, 38, 43}},
                      TuningCase{"bass-five", {23, 28, 33, 38, 43}},
                      TuningCase{"D2 A2 D3 G3 B3 E4", {38, 45, 50, 55, 59, 64}},
                      TuningCase{"C#2,Ab2, Db3 Gb3 Bb3 Eb4", {37, 44, 49, 54, 58, 63}},
                      TuningCase{"C-1 G9 C4 C4", {0, 127, 60, 60}}, TuningCase{"E2 A2 D3", {}},
                      TuningCase{"E1 A1 D2 G2 B2 E3 A3 D4 G4", {}}, TuningCase{"E2 A2 D3 G3 B3 H4", {}},
                      TuningCase{"G#9 A2 D3 G3", {}}, TuningCase{"sitar", {}}, TuningCase{"", {}}),
    [](const ::testing::TestParamInfo<TuningCase>& param) { return "case" + std::to_string(param.index); });

TEST(Instrument, FretsAndCapoAreChecked) {
  Instrument instrument;
  EXPECT_TRUE(make_instrument("standard", 19, 2, instrument));
  EXPECT_EQ(instrument.frets, 19);
  EXPECT_EQ(instrument.capo, 2);
  // 19 frets pass above and 25 are refused here, with the tuning and capo both acceptable.
  EXPECT_FALSE(make_instrument("standard", 25, 0, instrument));
  // The capo is measured against the neck: fret 13 doesn't exist on one with 12 frets.
  const Status capo = make_instrument("standard", 12, 13, instrument);
  EXPECT_FALSE(capo);
  EXPECT_NE(capo.message().find("capo"), std::string::npos);
  EXPECT_FALSE(make_instrument("C-1 G9 C4 C4", 24, 0, instrument));  // G9 + 24 is past 127
}

}  // namespace
}  // namespace fretwright::score
