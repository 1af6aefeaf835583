#pragma once
// Names of MIDI note numbers: the pitch class with sharps, then the octave.
#include <string>

namespace fretwright::midi {

// Which octave number middle C (note 60) has: 4 in scientific pitch notation
// (note 0 is "C-1"), 5 where octave 0 starts at note 0.
enum class OctaveNumbering { middle_c_4, middle_c_5 };

// "C4" or "C5" for 60, "A#-2" for -14 under middle_c_4.
std::string pitch_name(int pitch, OctaveNumbering numbering);

}  // namespace fretwright::midi
