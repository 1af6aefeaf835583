// Writes one generated MIDI file: fretwright_bench_midi <notes> <file.mid> [seed]
#include <cstdio>
#include <cstdlib>

#include "bench/midi_generator.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <notes> <file.mid> [seed]\n", argv[0]);
    return 2;
  }
  long notes = std::strtol(argv[1], nullptr, 10);
  auto seed = static_cast<std::uint32_t>(argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1);
  // Zero passes, and text without digits also parses as 0; both give a file whose tracks hold no
  // notes.
  if (notes < 0) return 2;
  auto midi = fretwright::bench::generate_midi(notes, seed);
  std::FILE* f = std::fopen(argv[2], "wb");
  // The null test must come first, as fwrite needs an open file. A short write counts as failure
  // too.
  if (f == nullptr || std::fwrite(midi.bytes.data(), 1, midi.bytes.size(), f) != midi.bytes.size()) {
    std::perror(argv[2]);
    return 1;
  }
  std::fclose(f);
  std::printf("%s: %ld notes, %d tracks, %zu bytes\n", argv[2], midi.notes, midi.tracks, midi.bytes.size());
  return 0;
}
