/*
 * Runs parse_convert_option over single options and over a whole command line. The call looks at
 * the arguments from a given index, writes into CommandOptions or an error text, and returns how
 * many arguments it used, so a caller steps its index by the result. The table checks that count
 * and the error wording case by case; the last test makes the same call in a loop on one
 * CommandOptions and then checks the values stored there.
 */
#include "fretwright/convert_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fretwright::program {
namespace {

struct OptionCase {
  std::vector<std::string> args;
  // 2 for an option with its value in the next argument, 1 for "--span=5" or a plain flag, 0 for
  // an argument that is not handled here, such as "file.mid" or "-o".
  int taken;               // what parse_convert_option returns
  const char* error_part;  // part of the error when taken is -1
};

class ConvertOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ConvertOptions, ParseOrExplain) {
  const OptionCase& c = GetParam();
  CommandOptions options;
  std::string error;
  EXPECT_EQ(parse_convert_option(c.args, 0, options, error), c.taken) << c.args[0];
  // error_part is read only for failures; the other rows leave it empty, and an empty string would
  // be found in any text.
  if (c.taken < 0) {
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
  }
}

// A value may start with a dash: "-12" is taken as the value of --transpose, and "-1" after
// --frets is refused as a value, not read as another option. Test names may hold only letters,
// digits and underscores, so they are built from the index and not from the arguments.
INSTANTIATE_TEST_SUITE_P(
    Table, ConvertOptions,
    ::testing::Values(
        OptionCase{{"--span", "5"}, 2, ""}, OptionCase{{"--span=5"}, 1, ""},
        OptionCase{{"--span", "0"}, -1, "bad value \"0\" for --span"}, OptionCase{{"--span", "4x"}, -1, "for --span"},
        OptionCase{{"--span"}, -1, "--span needs a value"}, OptionCase{{"--capo", "25"}, -1, "for --capo"},
        OptionCase{{"--frets", "-1"}, -1, "for --frets"}, OptionCase{{"--transpose", "-12"}, 2, ""},
        OptionCase{{"--transpose", "+49"}, -1, "semitones"}, OptionCase{{"--fingering", "nearest"}, 2, ""},
        OptionCase{{"--fingering", "best"}, -1, "optimal, nearest or lowest"}, OptionCase{{"--fit", "none"}, 2, ""},
        OptionCase{{"--fit", "some"}, -1, "auto or none"}, OptionCase{{"--tuning", "dadgad"}, 2, ""},
        OptionCase{{"--tuning", "auto"}, 2, ""}, OptionCase{{"--tuning", "D2 A2 D3 G3 B3 E4"}, 2, ""},
        OptionCase{{"--tuning", "D2 A2"}, -1, "4 to 8 strings"}, OptionCase{{"--format", "json"}, 2, ""},
        OptionCase{{"--format", "pdf"}, -1, "musicxml, alphatex"}, OptionCase{{"--quantize", "none"}, 2, ""},
        OptionCase{{"--quantize", "32"}, 2, ""}, OptionCase{{"--quantize", "12"}, -1, "power of two"},
        OptionCase{{"--width", "10"}, -1, "--width"}, OptionCase{{"--tracks", "1,3,5-7"}, 2, ""},
        OptionCase{{"--tracks", "3-1"}, -1, "track numbers"}, OptionCase{{"--tracks", "0"}, -1, "track numbers"},
        OptionCase{{"--tracks", "1,"}, -1, "--tracks"}, OptionCase{{"--no-merge"}, 1, ""},
        OptionCase{{"--no-merge=1"}, -1, "takes no value"}, OptionCase{{"--quantize", "auto"}, 2, ""},
        OptionCase{{"--tab-rhythm"}, 1, ""}, OptionCase{{"--tab-rhythm=yes"}, -1, "takes no value"},
        OptionCase{{"--max-input", "64"}, 2, ""}, OptionCase{{"--max-input", "0"}, -1, "MiB, 1 to 1024"},
        OptionCase{{"--max-input=1025"}, -1, "for --max-input"}, OptionCase{{"--other"}, 0, ""},
        OptionCase{{"file.mid"}, 0, ""}, OptionCase{{"-o"}, 0, ""}),
    [](const ::testing::TestParamInfo<OptionCase>& param) { return "case" + std::to_string(param.index); });

TEST(ConvertOptions, ValuesLandInTheOptions) {
  const std::vector<std::string> args = {"--tracks",   "2,4-5", "--transpose", "-12", "--no-merge",
                                         "--format",   "text",  "--quantize",  "16",  "--tab-rhythm",
                                         "--quantize", "auto",  "--max-input", "40"};
  CommandOptions options;
  std::string error;
  for (std::size_t i = 0; i < args.size();) {
    const int taken = parse_convert_option(args, i, options, error);
    // The assertion also guards the loop: a result of 0 would never move i, and -1 cast to
    // std::size_t would wrap.
    ASSERT_GT(taken, 0) << error;
    i += static_cast<std::size_t>(taken);
  }
  EXPECT_EQ(options.convert.tracks, (std::vector<int>{2, 4, 5}));
  // No --fit is given: --transpose alone has changed the fit.
  EXPECT_EQ(options.convert.fit, score::Fit::transpose);
  EXPECT_EQ(options.convert.transpose, -12);
  EXPECT_FALSE(options.convert.merge_voices);
  EXPECT_EQ(options.convert.format, score::Format::text);
  EXPECT_TRUE(options.format_given);
  // The later "auto" undoes the 16 given before it and brings the default back.
  EXPECT_EQ(options.convert.layout.quantize, score::FormatOptions{}.quantize);
  EXPECT_TRUE(options.convert.layout.tab_rhythm);
  EXPECT_EQ(options.convert.max_file_bytes, std::size_t{40} << 20);
}

}  // namespace
}  // namespace fretwright::program
