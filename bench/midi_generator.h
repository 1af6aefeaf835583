#pragma once
// Large Standard MIDI Files for the benchmark: a conductor track with tempo
// and time-signature changes, then several instrument tracks with melodies,
// chords, controller events and running status. The same note count and
// seed always give the same bytes.
#include <cstdint>
#include <vector>

namespace fretwright::bench {

struct GeneratedMidi {
  std::vector<std::uint8_t> bytes;
  long notes = 0;  // note-on events with a non-zero velocity
  int tracks = 0;
};

GeneratedMidi generate_midi(long notes, std::uint32_t seed = 1);

}  // namespace fretwright::bench
