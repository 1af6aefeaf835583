// Invariants of the fingering on every real MIDI file beside the project.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "score/fingering.h"
#include "score/fit.h"
#include "score/instrument.h"
#include "score/midi_file_reader.h"
#include "score/parts.h"

namespace fretwright::score {
namespace {

// Returns an empty list when the corpus folder does not exist, which the test turns into a skip.
// Extensions are compared in lower case, so "SONG.MID" is found too.
std::vector<std::string> midi_files() {
  std::vector<std::string> files;
  std::error_code ec;
  const std::filesystem::path root(MIDI_CORPUS_DIR);
  if (!std::filesystem::is_directory(root, ec)) return files;
  // With the error_code overloads a folder that cannot be read ends the walk instead of throwing,
  // and the files found up to then are kept.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string ext = it->path().extension().string();
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes, hence the cast to unsigned char first.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (it->is_regular_file(ec) && (ext == ".mid" || ext == ".midi" || ext == ".kar")) files.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes runs report in the same order.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(RealFiles, EveryNotePlacedOnItsPitchAndTheOptimumNeverCostsMore) {
  const std::vector<std::string> files = midi_files();
  if (files.empty()) GTEST_SKIP() << "no MIDI files under " << MIDI_CORPUS_DIR;
  Instrument guitar;
  ASSERT_TRUE(make_instrument("standard", 24, 0, guitar));
  long parts_checked = 0;
  for (const std::string& file : files) {
    Score score;
    // A file the reader refuses does not fail the test as long as the message names that file.
    if (const Status read = read_midi_file(file, score); !read) {
      EXPECT_NE(read.message().find(file), std::string::npos) << read.message();
      continue;
    }
    const Parts parts = build_parts(score, {});
    for (const Part& part : parts.parts) {
      FingeringOptions options;
      options.division = score.division;
      // Each part gets a shift of its own here, although choose_shift can also weigh several parts
      // together.
      const FittedPart fitted = fit_part(part, guitar, choose_shift({part}, guitar, {}));
      // Every note is placed, or reported left out.
      long left_out = 0;
      // Adds 1 for each report that speaks of a note left out; reports of folded notes add 0,
      // since those notes are still in the fitted list.
      for (const std::string& report : fitted.reports) left_out += report.find("left out") != std::string::npos;
      ASSERT_EQ(static_cast<long>(fitted.notes.size()) + left_out, static_cast<long>(part.notes.size())) << file;
      double costs[3];
      const Strategy strategies[3] = {Strategy::optimal, Strategy::nearest, Strategy::lowest};
      for (int s = 0; s < 3; ++s) {
        // finger_notes writes strings and frets into the vector it is given, so each strategy
        // starts from a fresh copy.
        std::vector<FingeredNote> notes = fitted.notes;
        options.strategy = strategies[s];
        costs[s] = finger_notes(notes, guitar, options);
        ASSERT_EQ(notes.size(), fitted.notes.size());
        // The tolerance grows with the cost: about 1e-9 near zero, about 1e-6 at a cost of 1000.
        EXPECT_NEAR(costs[s], fingering_cost(notes, guitar, options), 1e-9 * (1 + std::abs(costs[s]))) << file;
        for (const FingeredNote& note : notes) {
          ASSERT_TRUE(note.string >= 1 && note.string <= 6) << file;
          // String numbers run against the index: string 6 is open_pitches[0] and string 1 is
          // open_pitches[5]. Without a capo, fret 3 on string 6 gives 40 + 3 = 43.
          ASSERT_EQ(guitar.open_pitches[static_cast<std::size_t>(6 - note.string)] + guitar.capo + note.fret,
                    note.pitch)
              << file << " tick " << note.onset;
        }
      }
      // Index 0 is the optimal strategy, and the small slack allows for rounding in the sums.
      EXPECT_LE(costs[0], costs[1] + 1e-6) << file;
      EXPECT_LE(costs[0], costs[2] + 1e-6) << file;
      ++parts_checked;
    }
  }
  // Fails when files were found but none of them yielded a part, as the checks above would then
  // have tested nothing.
  EXPECT_GT(parts_checked, 0);
}

}  // namespace
}  // namespace fretwright::score
