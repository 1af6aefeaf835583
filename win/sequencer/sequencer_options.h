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
  // The one FluidSynth audio driver to use ("alsa", "pulseaudio", "file", ...);
  // empty: FluidSynth's default, then the other desktop drivers it was built with.
  std::string audio_driver;
  // With the "file" driver: the file the sound is written to (".wav" gives a WAV file).
  std::string audio_file_name;
};

// The defaults, with the audio driver named by FRETWRIGHT_AUDIO_DRIVER when it is set.
SequencerOptions sequencer_options_from_environment();

}  // namespace fretwright::win
