// Random, truncated and mutated files through whole runs of both editions:
// every run ends with 1, or with 0 after a report, closes its output and
// writes no more than the run's bar budget allows.
#include <gtest/gtest.h>

#include <random>

#include "tests/engine_harness.h"

namespace fretwright::testing {
namespace {

Bytes realistic_file(std::mt19937& random) {
  std::vector<Bytes> tracks;
  int track_total = 1 + static_cast<int>(random() % 4);
  for (int t = 0; t < track_total; ++t) {
    Bytes events = text_meta(0, 0x03, "Track");
    Bytes signature = {0, 0, 24, 8};
    signature[0] = static_cast<std::uint8_t>(random() % 8);
    signature[1] = static_cast<std::uint8_t>(random() % 5);
    append(events, meta(0, 0x58, signature));
    int notes = static_cast<int>(random() % 40);
    for (int n = 0; n < notes; ++n) {
      append(events, note_on(static_cast<std::uint32_t>(random() % 300), 30 + static_cast<int>(random() % 70),
                             1 + static_cast<int>(random() % 127), static_cast<int>(random() % 16)));
      if (random() % 4 == 0) append(events, {0x00, 0xB0 | static_cast<int>(random() % 16), 7, 100});
      if (random() % 8 == 0) append(events, {0x00, 0xF0, 0x02, 0x01, 0xF7});
    }
    append(events, end_of_track());
    tracks.push_back(events);
  }
  return midi_file(tracks, static_cast<int>(random() % 3), static_cast<int>(random() % 500));
}

// The most a run may write: each column of the bar budget (a million and 8 a
// note) or of a note costs at most a share of a full tab line with every row,
// and each input byte at most a few debug lines.
std::size_t output_bound(const ConversionSettings& s, std::size_t file_size) {
  const std::size_t width = static_cast<std::size_t>(std::max<int>(2, s.tab_line_count));
  const std::size_t line = 10 * (3 * width + 2) + 2;  // six strings, channel, special, two chord rows, end
  const std::size_t per_column = line / (width - 1) + 1;
  return per_column * (1'000'000 + 9 * file_size) + 512 * file_size + 65536;
}

void run_all_ways(const Bytes& bytes, std::mt19937& random) {
  for (Edition edition : {Edition::command_line, Edition::windowed}) {
    Harness h(edition);
    ConversionSettings& s = h.settings;
    unsigned flags = static_cast<unsigned>(random());
    s.debug = flags & 1;
    s.suggest_transpose = (flags >> 1) & 1;
    s.raw_track_only = (flags >> 2) & 1;
    s.print_tab = ((flags >> 3) & 3) != 0;
    s.force_fit = (flags >> 5) & 1;
    s.override_errors = (flags >> 6) & 1;
    s.show_channel_line = (flags >> 7) & 1;
    s.show_special_line = (flags >> 8) & 1;
    s.show_chord_line = (flags >> 9) & 1;
    if (edition == Edition::windowed) {
      s.tab_line_count = static_cast<std::int16_t>(1 + random() % 26);
      s.transpose = static_cast<std::int8_t>(static_cast<int>(random() % 61) - 30);
      s.tuning = static_cast<std::int16_t>(random() % 5);
      for (auto& d : s.custom_deltas) d = static_cast<std::int16_t>(random());
    } else {
      s.tab_line_count = static_cast<std::int16_t>(10 + random() % 71);
      s.transpose = static_cast<std::int8_t>(static_cast<int>(random() % 81) - 40);
      s.tuning = static_cast<std::int16_t>(random() % 4);
    }
    const int result = h.run(bytes);
    ASSERT_TRUE(result == 0 || result == 1) << result;
    if (result == 0) {
      ASSERT_FALSE(h.reports.empty());
    }
    ASSERT_FALSE(h.engine.output().is_open());
    ASSERT_LE(h.text.size(), output_bound(s, bytes.size()));
  }
}

TEST(Robustness, RandomTruncatedAndMutatedFiles) {
  std::mt19937 random(20261223);
  for (int round = 0; round < 1500; ++round) {
    Bytes file = realistic_file(random);
    switch (round % 3) {
      case 0: file.resize(random() % (file.size() + 1)); break;
      case 1:
        for (int m = 0; m < 4; ++m) file[random() % file.size()] = static_cast<std::uint8_t>(random());
        break;
      default: {
        Bytes noise = header(1, static_cast<int>(random() % 5));
        append(noise, {'M', 'T', 'r', 'k'});
        for (int i = 0; i < 64; ++i) noise.push_back(static_cast<std::uint8_t>(random()));
        file = noise;
      }
    }
    run_all_ways(file, random);
  }
}

}  // namespace
}  // namespace fretwright::testing
