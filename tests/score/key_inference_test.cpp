/*
 * Checks the key inferred from notes alone, first on short tunes with a known key and then on a
 * folder of real pieces. The tunes are encoded as MIDI bytes and read back through the real
 * reader, so meter and division reach KeyEvidence as they would from a file. Notes are added one
 * at a time and keys() is asked at the end. Keys are compared by fifths, where sharps are positive
 * and flats negative.
 */
#include "score/key_inference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "score/midi_file_reader.h"
#include "score/parts.h"
#include "tests/midi_builder.h"

namespace fretwright::score {
namespace {

using fretwright::testing::Bytes;

// A melody of quarter notes (pitch, 0 a rest) at 96 ticks a quarter, one track.
Score score_of(const std::vector<int>& melody, const std::vector<int>& bass = {}) {
  Bytes events;
  const auto add_line = [&](const std::vector<int>& line, Bytes& out) {
    std::uint32_t wait = 0;
    for (int pitch : line) {
      if (pitch == 0) {
        // A rest writes no event; its time is carried into the delta of the next note-on. {66, 0,
        // 67} puts the second note at tick 192, and a rest at the end delays the end of track
        // instead.
        wait += 96;
        continue;
      }
      fretwright::testing::append(out, fretwright::testing::note_on(wait, pitch));
      // A note-on with velocity 0 acts as the note-off, one quarter after the start.
      fretwright::testing::append(out, fretwright::testing::note_on(96, pitch, 0));
      wait = 0;
    }
    fretwright::testing::append(out, fretwright::testing::end_of_track(wait));
  };
  Bytes tune;
  add_line(melody, tune);
  std::vector<Bytes> tracks = {tune};
  if (!bass.empty()) {
    Bytes low;
    add_line(bass, low);
    tracks.push_back(low);
  }
  const Bytes file = fretwright::testing::midi_file(tracks);
  Score score;
  const Status read = read_midi_bytes(std::span<const std::uint8_t>(file.data(), file.size()), "t.mid", score);
  // An ASSERT would need a function returning void, so a failed read is reported here and the
  // score is still returned.
  EXPECT_TRUE(read.ok()) << read.message();
  return score;
}

std::vector<KeyChange> keys_of(const Score& score, const std::vector<Note>& notes) {
  KeyEvidence evidence(score.meter_map, score.division);
  for (const Note& note : notes) evidence.add(note.onset, note.duration, note.pitch);
  return evidence.keys();
}

std::vector<KeyChange> keys_of(const Score& score) {
  std::vector<Note> notes;
  // Notes are joined track after track, so the onsets jump back to the start where a second track
  // follows.
  for (const Track& track : score.tracks) notes.insert(notes.end(), track.notes.begin(), track.notes.end());
  return keys_of(score, notes);
}

std::vector<int> repeated(const std::vector<int>& bars, int times) {
  std::vector<int> out;
  for (int t = 0; t < times; ++t) out.insert(out.end(), bars.begin(), bars.end());
  return out;
}

TEST(KeyInference, KnownTunes) {
  struct Case {
    const char* what;
    std::vector<int> melody;
    std::vector<int> bass;
    // Signed count of sharps or flats: 2 for D, -2 for B-flat and also for G minor, its relative,
    // and 1 for E minor.
    int fifths;
    bool minor;
  };
  // Ode to Joy in D and in B-flat, a tune in G minor with its raised seventh, a blues riff.
  const std::vector<int> ode_d = {66, 66, 67, 69, 69, 67, 66, 64, 62, 62, 64, 66, 66, 64, 64, 0,
                                  66, 66, 67, 69, 69, 67, 66, 64, 62, 62, 64, 66, 64, 62, 62, 0};
  std::vector<int> ode_bb = ode_d;
  // Zero stands for a rest and has to stay zero; the other pitches go down four semitones, taking
  // the final D, 62, to B-flat, 58.
  for (int& p : ode_bb) p = p == 0 ? 0 : p - 4;
  const std::vector<int> minor_tune = {67, 70, 74, 72, 70, 69, 66, 67, 62, 67, 70, 69, 66, 62, 67, 0};
  const std::vector<int> minor_bass = {43, 0, 50, 0, 51, 0, 50, 0, 43, 0, 48, 0, 50, 0, 43, 0};
  const std::vector<int> blues = {40, 43, 45, 46, 47, 45, 43, 40, 40, 43, 45, 47, 50, 47, 45, 43};
  const std::vector<Case> cases = {
      {"Ode to Joy in D", repeated(ode_d, 2), {}, 2, false},
      {"the same in B-flat", repeated(ode_bb, 2), {}, -2, false},
      {"a tune in G minor", repeated(minor_tune, 3), repeated(minor_bass, 3), -2, true},
      {"a riff on the blues scale of E: E minor", repeated(blues, 4), {}, 1, true},
  };
  for (const Case& c : cases) {
    const std::vector<KeyChange> keys = keys_of(score_of(c.melody, c.bass));
    // Has to stop the test on failure, because keys[0] is read below. A tune that stays in one key
    // must give a single entry, starting at tick 0.
    ASSERT_EQ(keys.size(), 1u) << c.what;
    EXPECT_EQ(keys[0].tick, 0) << c.what;
    EXPECT_EQ(keys[0].fifths, c.fifths) << c.what;
    EXPECT_EQ(keys[0].minor, c.minor) << c.what;
  }
}

TEST(KeyInference, ChangesKeyWhereTheMusicStaysInTheNewOne) {
  const std::vector<int> ode_c = {64, 64, 65, 67, 67, 65, 64, 62, 60, 60, 62, 64, 64, 62, 62, 0,
                                  64, 64, 65, 67, 67, 65, 64, 62, 60, 60, 62, 64, 62, 60, 60, 0};
  std::vector<int> ode_eb = ode_c;
  for (int& p : ode_eb) p = p == 0 ? 0 : p + 3;
  // The tune is 32 quarters, or 8 measures of 4/4, so three rounds fill 24 measures and E-flat
  // starts at tick 24 * 384 = 9216. The repeats give both keys enough music to count as settled.
  std::vector<int> tune = repeated(ode_c, 3);
  const std::vector<int> second = repeated(ode_eb, 3);
  tune.insert(tune.end(), second.begin(), second.end());
  const std::vector<KeyChange> keys = keys_of(score_of(tune));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].fifths, 0);
  EXPECT_EQ(keys[1].fifths, -3);
  // The change lands within a measure of where the new key starts (measure 25).
  EXPECT_NEAR(static_cast<double>(keys[1].tick) / (4 * 96), 24.0, 1.0);
}

TEST(KeyInference, AChangeKeepsToTheSideOfTheKeyBefore) {
  // Ode to Joy in D-flat, then in G-flat (six flats, not F-sharp's six sharps).
  const std::vector<int> ode_c = {64, 64, 65, 67, 67, 65, 64, 62, 60, 60, 62, 64, 64, 62, 62, 0,
                                  64, 64, 65, 67, 67, 65, 64, 62, 60, 60, 62, 64, 62, 60, 60, 0};
  std::vector<int> tune;
  // One semitone above C is D-flat with -5 fifths, six is G-flat with -6. The latter has the same
  // pitches as F-sharp with 6, so only the key before it can decide the spelling.
  for (int shift : {1, 6}) {
    for (int round = 0; round < 3; ++round)
      for (int p : ode_c) tune.push_back(p == 0 ? 0 : p + shift);
  }
  const std::vector<KeyChange> keys = keys_of(score_of(tune));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].fifths, -5);
  EXPECT_EQ(keys[1].fifths, -6);
}

TEST(KeyInference, NoNotesNoKey) {
  const std::vector<MeterChange> meters = {{0, 4, 4}};
  KeyEvidence evidence(meters, 96);
  EXPECT_TRUE(evidence.keys().empty());
  // Notes far apart cost no measures in between.
  KeyEvidence far(meters, 96);
  // The two groups lie about 1.5 * 10^15 measures of 384 ticks apart, so anything stored per
  // measure in between would exhaust memory. Their pitches all belong to C major, hence one key.
  for (int p : {60, 64, 67, 72}) far.add(Tick{1} << 49, 96, p);
  for (int p : {62, 65, 69, 72}) far.add(Tick{1} << 59, 96, p);
  EXPECT_EQ(far.keys().size(), 1u);
}

// With the key signatures taken away, the mutopia guitar pieces that have one
// get it back (or its relative) from their notes.
TEST(KeyInference, MutopiaPiecesGetTheirWrittenKeyBack) {
  const std::filesystem::path root = std::filesystem::path(MIDI_CORPUS_DIR) / "mutopia-guitar";
  std::error_code ec;
  // The corpus is optional: without the folder the test is skipped, not failed.
  if (!std::filesystem::is_directory(root, ec)) GTEST_SKIP() << "no " << root;
  std::vector<std::string> files;
  // Both the constructor and increment() take the error code, so a folder that can't be read ends
  // the search without an exception.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().extension() == ".mid") files.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes the printed mismatches come in the same order on
  // each run.
  std::sort(files.begin(), files.end());
  long pieces = 0;
  long right = 0;
  long measures = 0;
  long measures_right = 0;
  for (const std::string& file : files) {
    Score score;
    if (!read_midi_file(file, score).ok() || score.key_map.empty()) continue;
    // The signatures are copied as the reference answer before they are cleared, and cleared
    // before build_parts sees the score, so that nothing derived from them can reach the
    // inference.
    const std::vector<KeyChange> written = score.key_map;
    score.key_map.clear();
    const Parts parts = build_parts(score, {});
    std::vector<Note> notes;
    Tick end = 1;
    for (const Part& part : parts.parts) notes.insert(notes.end(), part.notes.begin(), part.notes.end());
    for (const Note& note : notes) end = std::max(end, note.onset + note.duration);
    const std::vector<KeyChange> inferred = keys_of(score, notes);
    // Together with the key_map check above, this leaves both lists non-empty, which key_at needs
    // for its front().
    if (inferred.empty()) continue;
    const auto key_at = [](const std::vector<KeyChange>& keys, Tick tick) {
      // Starts from the first key, so a tick before the first change still gets one; otherwise the
      // last change at or before the tick wins, which relies on the list being in tick order.
      const KeyChange* key = &keys.front();
      for (const KeyChange& k : keys)
        if (k.tick <= tick) key = &k;
      // Folds enharmonic spellings together: -6 and 6 both give 6. The minor flag is left out, so
      // a piece in G minor read as B-flat major counts as right.
      return (key->fifths + 12) % 12;
    };
    // The piece is judged where its music begins, so a signature replaced before the first note
    // doesn't count.
    Tick first_note = end;
    for (const Part& part : parts.parts)
      if (!part.notes.empty()) first_note = std::min(first_note, part.notes.front().onset);
    ++pieces;
    const bool ok = key_at(written, first_note) == key_at(inferred, first_note);
    right += ok;
    if (!ok)
      std::printf("  %s: written %d, inferred %d\n", file.c_str(), written.front().fifths, inferred.front().fifths);
    // Counted per measure, long pieces weigh more here than in the count of pieces. This figure is
    // printed but not asserted.
    for (const Measure& m : measures_until(score.meter_map, score.division, end)) {
      ++measures;
      measures_right += key_at(written, m.start) == key_at(inferred, m.start);
    }
  }
  // Guards the divisions below, and fails a corpus folder that yields no usable piece.
  ASSERT_GT(pieces, 0);
  std::printf("key inference: %ld of %ld pieces (%.1f %%), %.1f %% of %ld measures\n", right, pieces,
              100.0 * static_cast<double>(right) / static_cast<double>(pieces),
              100.0 * static_cast<double>(measures_right) / static_cast<double>(measures), measures);
  // Nine in ten without rounding: 18 of 20 passes with 180 >= 180, while 17 gives 170 and fails.
  EXPECT_GE(right * 10, pieces * 9);
}

}  // namespace
}  // namespace fretwright::score
