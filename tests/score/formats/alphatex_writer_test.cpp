/*
 * Checks the text write_alphatex returns, once whole against a golden file and then through short
 * fragments that each pin one rule of the notation. The scores are built in memory from
 * example_score and altered by each test before writing.
 */
#include "score/formats/alphatex_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/score/formats/format_fixtures.h"

namespace fretwright::score {
namespace {

using testing::example_score;
using testing::guitar_part;

// A file that can't be opened gives an empty string, so a missing golden file shows as a mismatch.
// Binary mode keeps line endings as stored.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Golden file; FRETWRIGHT_UPDATE_GOLDEN=1 rewrites it after a deliberate change.
TEST(AlphaTexWriter, ExampleMatchesGoldenFile) {
  const std::string path = std::string(FRETWRIGHT_GOLDEN_DIR) + "/alphatex_example.atex";
  const std::string written = write_alphatex(example_score(), FormatOptions{});
  // The temporary stream closes at the end of this statement, so the read below sees the new text.
  if (std::getenv("FRETWRIGHT_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << written;
  EXPECT_EQ(written, read_file(path));
}

TEST(AlphaTexWriter, VoicesTiesTripletsCapoAndTempo) {
  FingeredScore score = example_score();
  // Tick 384 is the start of bar 2 (4 * 96), and 1000000 microseconds a quarter is 60 a minute.
  score.tempo_map.push_back({384, 1000000});
  FingeredPart second = guitar_part("Second", {
                                                  {0, 576, 1, 2},  // ties over the bar
                                                  {0, 768, 6, 0},  // a bass held longer
                                                  {576, 32, 2, 1},
                                                  {608, 32, 2, 3},
                                                  {640, 32, 2, 5},  // triplets
                                              });
  second.instrument.capo = 2;
  score.parts.push_back(second);
  const std::string written = write_alphatex(score, FormatOptions{});
  const std::size_t track = written.find("\\track \"Second\"");
  ASSERT_NE(track, std::string::npos);
  const std::string part = written.substr(track);
  // The 576 ticks on string 1 split into a whole note and a tied half; three notes of 32 ticks
  // then fill one quarter and r.4 the last.
  EXPECT_NE(part.find("\\capo 2\n\\voice\n\\ts 4 4 2.1.1 |\n-.1.2 1.2.8{tu 3} 3.2.8{tu 3} 5.2.8{tu 3} r.4 |\n"),
            std::string::npos)
      << part;
  EXPECT_NE(part.find("\\voice\n\\ts 4 4 0.6.1 |\n-.6.1 |\nr.1 |"), std::string::npos) << part;
  // The tempo change is written once, in the first track, at its bar.
  EXPECT_NE(written.find("|\n\\tempo 60 (3.1 0.2"), std::string::npos) << written;
  EXPECT_EQ(part.find("\\tempo"), std::string::npos);
}

TEST(AlphaTexWriter, TextsAreQuotedAndCleaned) {
  FingeredScore score = example_score();
  score.file = "songs/My \"best\" song.mid";
  // Control bytes are dropped, the backslash is doubled and the lone byte e9 comes out as two
  // bytes of UTF-8.
  score.parts[0].part.name = "Lead\\Rhythm \x01\x1f\xe9";
  const std::string written = write_alphatex(score, FormatOptions{});
  EXPECT_NE(written.find("\\title \"My \\\"best\\\" song\"\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\\track \"Lead\\\\Rhythm \xc3\xa9\"\n"), std::string::npos) << written;
}

}  // namespace
}  // namespace fretwright::score
