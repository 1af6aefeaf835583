// Notes fingered a second on one core: a generated guitar part, the real
// guitar pieces beside the project (when there), and the whole conversion
// of a generated file, all in-process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/midi_generator.h"
#include "score/convert.h"
#include "score/fingering.h"
#include "score/fit.h"
#include "score/instrument.h"
#include "score/midi_file_reader.h"
#include "score/parts.h"

namespace {

using namespace fretwright::score;

Instrument standard_guitar() {
  Instrument guitar;
  // Stops the program when the tuning cannot be set up, since the fingering figures are all taken
  // on this instrument.
  if (!make_instrument("standard", 24, 0, guitar)) std::abort();
  return guitar;
}

// Bars of melody (a scale over two octaves, up and down) and bars of common
// chord shapes moved along the neck, in sixteenths and quarters.
std::vector<FingeredNote> generated_part(long notes) {
  static const std::vector<std::vector<int>> shapes = {{48, 52, 55, 60, 64},
                                                       {41, 48, 53, 57, 60, 65},
                                                       {40, 47, 52, 55, 59, 64},
                                                       {50, 57, 62, 66},
                                                       {43, 47, 50, 55, 59, 67}};
  static const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 24};
  std::vector<FingeredNote> out;
  out.reserve(static_cast<std::size_t>(notes));
  Tick onset = 0;
  long bar = 0;
  while (static_cast<long>(out.size()) < notes) {
    // The key rises a semitone each bar and wraps after seven bars, which keeps all pitches
    // between 40 and 82.
    const int key = static_cast<int>(bar % 7);
    // Two bars of melody are followed by one of chords. Both kinds last 1920 ticks, 16 times 120
    // or 4 times 480.
    if (bar % 3 != 2) {
      for (int i = 0; i < 16 && static_cast<long>(out.size()) < notes; ++i) {
        // Takes every second step of the scale, up in the first half of the bar and down in the
        // second: 0, 2, 4 up to 14, then 14, 12 down to 0. The index therefore stays within the 15
        // entries, and the highest offset is 24.
        const int step = i < 8 ? i * 2 % 15 : (30 - i * 2) % 15;
        FingeredNote n;
        n.onset = onset;
        n.duration = 120;
        n.pitch = n.source_pitch = static_cast<std::uint8_t>(52 + key + scale[step]);
        out.push_back(n);
        onset += 120;
      }
    } else {
      for (int beat = 0; beat < 4; ++beat) {
        // The notes of a chord share one onset, which moves on only after the beat. In bar 2 the
        // four beats use shapes 2, 3, 4 and 0.
        for (int pitch : shapes[static_cast<std::size_t>((bar + beat) % 5)]) {
          // Keeps the part at exactly the length asked for, even if that cuts the last chord
          // short.
          if (static_cast<long>(out.size()) >= notes) break;
          FingeredNote n;
          n.onset = onset;
          n.duration = 480;
          n.pitch = n.source_pitch = static_cast<std::uint8_t>(pitch + key);
          out.push_back(n);
        }
        onset += 480;
      }
    }
    ++bar;
  }
  return out;
}

void finger_generated(benchmark::State& state, Strategy strategy) {
  const Instrument guitar = standard_guitar();
  const std::vector<FingeredNote> part = generated_part(state.range(0));
  FingeringOptions options;
  options.strategy = strategy;
  for (auto _ : state) {
    // Each iteration fingers a fresh copy, so none starts from the result of the one before. The
    // copying is part of the measured time.
    std::vector<FingeredNote> notes = part;
    benchmark::DoNotOptimize(finger_notes(notes, guitar, options));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(part.size()));
}

void BM_FingerOptimal(benchmark::State& state) { finger_generated(state, Strategy::optimal); }
void BM_FingerNearest(benchmark::State& state) { finger_generated(state, Strategy::nearest); }
void BM_FingerLowest(benchmark::State& state) { finger_generated(state, Strategy::lowest); }
BENCHMARK(BM_FingerOptimal)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FingerNearest)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FingerLowest)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every part of the real guitar pieces, standard tuning, no fit.
void BM_FingerGuitarPieces(benchmark::State& state) {
  // parts and divisions are filled together and matched by index, so an entry added to one needs
  // its partner in the other.
  std::vector<std::vector<FingeredNote>> parts;
  std::vector<int> divisions;
  std::error_code ec;
  const std::filesystem::path root(GUITAR_PIECES_DIR);
  if (!std::filesystem::is_directory(root, ec)) {
    state.SkipWithError("no guitar pieces at " GUITAR_PIECES_DIR);
    return;
  }
  const Instrument guitar = standard_guitar();
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec || it->path().extension() != ".mid") continue;
    Score score;
    // Files that cannot be read are passed over. Reading, splitting into parts and fitting all
    // happen before the timed loop and do not count.
    if (!read_midi_file(it->path().string(), score)) continue;
    for (const Part& part : build_parts(score, {}).parts) {
      parts.push_back(fit_part(part, guitar, 0).notes);
      divisions.push_back(score.division);
    }
  }
  std::int64_t notes = 0;
  for (const auto& p : parts) notes += static_cast<std::int64_t>(p.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      std::vector<FingeredNote> fingered = parts[i];
      FingeringOptions options;
      // Each part is fingered with the division of the file it came from, as this can differ
      // between pieces.
      options.division = divisions[i];
      benchmark::DoNotOptimize(finger_notes(fingered, guitar, options));
    }
  }
  state.SetItemsProcessed(state.iterations() * notes);
  state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_FingerGuitarPieces)->Unit(benchmark::kMillisecond);

// Read, parts, fit, optimal fingering, playability and JSON of a generated file.
void BM_ConvertToJson(benchmark::State& state) {
  const auto midi = fretwright::bench::generate_midi(state.range(0));
  // The view does not own the bytes, so midi has to outlive every conversion below.
  const std::string_view bytes(reinterpret_cast<const char*>(midi.bytes.data()), midi.bytes.size());
  ConvertOptions options;
  options.format = Format::json;
  std::string document;
  for (auto _ : state) {
    const ConvertResult result = convert_bytes(bytes, "generated.mid", options, document);
    benchmark::DoNotOptimize(result.status.ok());
  }
  // Counts the notes the generator reports, so the rate is notes of input a second and not notes
  // in the JSON.
  state.SetItemsProcessed(state.iterations() * midi.notes);
}
BENCHMARK(BM_ConvertToJson)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
