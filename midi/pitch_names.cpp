/*
 * Turns a note number, negative ones included, into a name with its octave.
 */
#include "midi/pitch_names.h"

namespace fretwright::midi {

std::string pitch_name(int pitch, OctaveNumbering numbering) {
  static constexpr const char* classes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  // Subtracting 11 rounds negatives down, where plain division truncates: -1 gives -1, not 0.
  const int octave_from_0 = pitch >= 0 ? pitch / 12 : (pitch - 11) / 12;
  const int octave = numbering == OctaveNumbering::middle_c_4 ? octave_from_0 - 1 : octave_from_0;
  return classes[((pitch % 12) + 12) % 12] + std::to_string(octave);
}

}  // namespace fretwright::midi
