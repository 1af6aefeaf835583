#pragma once
// What the FluidSynth sequencer layer loads and where it sends its sound.
#include <string>
#include <vector>

namespace fretwright::win {

// The standard places of a General MIDI sound font, Debian's default-GM
// alternative first.
std::vector<std::string> default_sound_font_candidates();

struct SequencerOptions {
  // Tried in order; the first one FluidSynth loads is used.
  std::vector<std::string> sound_font_candidates = default_sound_font_candidates();
  // A FluidSynth audio driver name ("alsa", "pulseaudio", "file", ...);
  // empty means FluidSynth's default output of the system.
  std::string audio_driver;
  // With the "file" driver: the file the sound is written to (".wav" gives a WAV file).
  std::string audio_file_name;
};

}  // namespace fretwright::win
