// The writers' benchmark: one generated file of 100,000 notes (or --notes N),
// read and fingered once, then written in each format; prints the best of
// several runs for each, on one core.
//   fretwright_bench_formats [--notes N] [--runs N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/midi_generator.h"
#include "score/convert.h"

using namespace fretwright;

int main(int argc, char** argv) {
  long notes = 100000;
  int runs = 5;
  // Options are read as name and value pairs, so a last argument without a partner is ignored, as
  // is a pair with an unknown name. Counts below 1 become 1, and so does text that is not a
  // number, since atol and atoi give 0 for it.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--notes") == 0) notes = std::max(1L, std::atol(argv[i + 1]));
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  const bench::GeneratedMidi midi = bench::generate_midi(notes);
  // The view borrows midi.bytes and copies nothing, so midi must stay alive and unchanged through
  // the conversion.
  const std::string_view bytes(reinterpret_cast<const char*>(midi.bytes.data()), midi.bytes.size());
  score::ConvertOptions options;
  options.format = score::Format::json;
  std::string document;
  // The generator has already run, so this time covers only the conversion, JSON output included.
  const auto start = std::chrono::steady_clock::now();
  const score::ConvertResult fingered = score::convert_bytes(bytes, "generated.mid", options, document);
  const double read_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!fingered.status) {
    std::fprintf(stderr, "fretwright_bench_formats: %s\n", fingered.status.message().c_str());
    return 1;
  }
  long fingered_notes = 0;
  for (const score::FingeredPart& part : fingered.score.parts) fingered_notes += static_cast<long>(part.notes.size());
  std::printf("%ld notes in %zu parts; read, fingered and written as JSON in %.3f s\n", fingered_notes,
              fingered.score.parts.size(), read_seconds);
  const struct {
    const char* name;
    score::Format format;
    int quantize;
  } formats[] = {{"MusicXML", score::Format::musicxml, 16},
                 {"MusicXML unquantized", score::Format::musicxml, 0},
                 {"alphaTex", score::Format::alphatex, 16},
                 {"text tab", score::Format::text, 16},
                 {"Guitar Pro 5", score::Format::gp5, 16}};
  for (const auto& format : formats) {
    // Higher than any real run; the first run replaces it, and runs is at least 1.
    double best = 1e9;
    std::size_t size = 0;
    for (int run = 0; run < runs; ++run) {
      score::FormatOptions layout;
      layout.quantize = format.quantize;
      const auto begin = std::chrono::steady_clock::now();
      const std::string written = score::write_document(fingered.score, format.format, layout);
      // The minimum is kept because other load on the machine can only slow a run down. The clock
      // is read before written is destroyed, so freeing the text is not timed.
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
      size = written.size();
    }
    // Megabytes are decimal. With 100,000 notes and a best run of 0.05 s the rate shows as
    // 2,000,000 notes/s.
    std::printf("%-22s %8.3f s  %10.1f MB  %12.0f notes/s\n", format.name, best, static_cast<double>(size) / 1e6,
                static_cast<double>(fingered_notes) / best);
  }
  return 0;
}
