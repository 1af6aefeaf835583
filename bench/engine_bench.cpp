// In-process figures of the engine's components, free of process start-up:
// the reader (header, chunks, events into the Song), placement, chord
// recognition and tab writing, each on its own.
//   fretwright_engine_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/midi_generator.h"
#include "engine/chord_recognition.h"
#include "engine/engine.h"
#include "engine/placement.h"
#include "engine/tab_writer.h"

namespace fretwright {
namespace {

const bench::GeneratedMidi& generated(long notes) {
  static const bench::GeneratedMidi small = bench::generate_midi(100'000);
  static const bench::GeneratedMidi large = bench::generate_midi(1'000'000);
  return notes == 100'000 ? small : large;
}

// Reading the whole file into the Song, nothing written (-p).
void BM_Reader(benchmark::State& state) {
  const bench::GeneratedMidi& midi = generated(state.range(0));
  Engine engine(Edition::command_line, [](const char*) {});
  ConversionSettings settings;
  settings.print_tab = 0;
  for (auto _ : state) {
    engine.output().open_null();
    benchmark::DoNotOptimize(engine.run_conversion(settings, "bench.mid", midi.bytes));
  }
  state.SetItemsProcessed(state.iterations() * midi.notes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(midi.bytes.size()));
}
BENCHMARK(BM_Reader)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The notes of the generated Song, read once for the placement and writer figures.
const Song& generated_song() {
  static Engine engine(Edition::command_line, [](const char*) {});
  static const bool read = [] {
    ConversionSettings settings;
    settings.print_tab = 0;
    engine.output().open_null();
    return engine.run_conversion(settings, "bench.mid", generated(1'000'000).bytes) == 1;
  }();
  benchmark::DoNotOptimize(read);
  return engine.song();
}

// Takes the finished lines and drops them.
class DroppedLines : public TabLineSink {
 public:
  void prepare_lines(int) override {}
  int write_tab_line(const TabLine& line) override {
    benchmark::DoNotOptimize(line.columns.data());
    return 1;
  }
};

// Places every note of the song track by track, as a run does.
void place_song(Placement& placement, const Song& song) {
  for (std::size_t t = 0; t < song.track_count(); ++t) {
    const TrackRecord& track = *song.track(t);
    placement.start_track();
    for (const NoteNode& note : song.notes_of(track))
      placement.place_note(note.pitch, note.channel, note.mark, note.delta, track.time_sig_numerator,
                           track.time_sig_denominator);
    placement.finish_track();
  }
}

void BM_Placement(benchmark::State& state) {
  const Song& song = generated_song();
  ConversionSettings settings;
  OutputStream output;
  output.open_null();
  DroppedLines sink;
  Placement placement(settings, output, sink);
  for (auto _ : state) {
    placement.prepare(standard_tuning, 96, song.total_notes());
    place_song(placement, song);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(song.total_notes()));
}
BENCHMARK(BM_Placement)->Unit(benchmark::kMillisecond);

// Full tab lines of the generated music, kept for the recognition and writer figures.
class KeptLines : public TabLineSink {
 public:
  void prepare_lines(int) override {}
  int write_tab_line(const TabLine& line) override {
    if (lines.size() < 20'000) lines.emplace_back(line.columns.begin(), line.columns.end());
    return 1;
  }
  std::vector<std::vector<TabColumn>> lines;
};

const std::vector<std::vector<TabColumn>>& generated_lines() {
  static const std::vector<std::vector<TabColumn>> lines = [] {
    const Song& song = generated_song();
    ConversionSettings settings;
    OutputStream output;
    output.open_null();
    KeptLines sink;
    Placement placement(settings, output, sink);
    placement.prepare(standard_tuning, 96, song.total_notes());
    place_song(placement, song);
    return sink.lines;
  }();
  return lines;
}

void BM_ChordRecognition(benchmark::State& state) {
  const auto& lines = generated_lines();
  ChordRecognition chords;
  std::int64_t columns = 0;
  for (auto _ : state) {
    for (const auto& line : lines)
      for (const TabColumn& column : line) benchmark::DoNotOptimize(chords.chord_of(column));
  }
  for (const auto& line : lines) columns += static_cast<std::int64_t>(line.size());
  state.SetItemsProcessed(state.iterations() * columns);
}
BENCHMARK(BM_ChordRecognition)->Unit(benchmark::kMillisecond);

// The tab lines as -h -l -s writes them, into a null stream.
void BM_TabWriter(benchmark::State& state) {
  const auto& lines = generated_lines();
  ConversionSettings settings;
  settings.show_channel_line = settings.show_special_line = settings.show_chord_line = 1;
  std::string text;
  OutputStream output;
  std::vector<std::string> reports;
  Reporter reporter([&reports](const char* message) { reports.emplace_back(message); }, output);
  ChordRecognition chords;
  TabWriter writer(settings, output, reporter, chords);
  writer.prepare_lines(settings.tab_line_count);
  output.open_string(&text);
  for (auto _ : state) {
    for (const auto& line : lines) {
      writer.write_tab_line(TabLine{line, settings.tab_line_count - 1, false});
      output.flush();
      text.clear();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_TabWriter)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fretwright

BENCHMARK_MAIN();
