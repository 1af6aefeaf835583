/*
 * Works out the six open-string pitches from the chosen preset or custom changes and then the
 * transposition, and looks up pitch names in a table.
 */
#include "engine/tuning.h"

#include <cstring>

#include "midi/pitch_names.h"

namespace fretwright {

namespace {

// Lowers the listed strings by two semitones: string 5 goes from 52 to 50.
void lower(Tuning& tuning, std::initializer_list<int> strings) {
  for (int s : strings) tuning[s] = static_cast<std::uint8_t>(tuning[s] - 2);
}

struct NoteNames {
  char names[256][6];
  NoteNames() {
    for (int n = 0; n < 256; ++n) {
      const std::string name = midi::pitch_name(n, midi::OctaveNumbering::middle_c_5);
      std::memcpy(names[n], name.c_str(), name.size() + 1);
    }
  }
};

}  // namespace

Tuning prepare_tuning(const ConversionSettings& settings) {
  Tuning tuning = standard_tuning;
  switch (settings.tuning) {
    case 1: lower(tuning, {5}); break;
    case 2: lower(tuning, {5, 4, 0}); break;
    case 3: lower(tuning, {5, 1, 0}); break;
    case 4:
      for (int s = 0; s < 6; ++s)
        tuning[s] = static_cast<std::uint8_t>(tuning[s] + static_cast<std::uint8_t>(settings.custom_deltas[s] & 0xFF));
      break;
    default: break;
  }
  // Applied after every preset. The subtraction wraps in 8 bits, so a negative transpose raises
  // the strings: -2 is 254, and 52 - 254 wraps to 54.
  for (auto& pitch : tuning) pitch = static_cast<std::uint8_t>(pitch - static_cast<std::uint8_t>(settings.transpose));
  return tuning;
}

const char* note_name(unsigned pitch) {
  // Built once, on the first call; the returned pointers stay good afterwards. Only the low byte
  // of the pitch counts.
  static const NoteNames table;
  return table.names[pitch & 0xFF];
}

}  // namespace fretwright
