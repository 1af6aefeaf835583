#pragma once
// Finding and loading the General MIDI sound font.
#include <fluidsynth.h>

#include <string>
#include <vector>

namespace fretwright::win {

// Loads the first of `candidates` that FluidSynth takes as a sound font; false
// when none of them does.
[[nodiscard]] bool load_first_sound_font(fluid_synth_t* synth, const std::vector<std::string>& candidates);

}  // namespace fretwright::win
