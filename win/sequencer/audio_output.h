#pragma once
// Where the sequencer's sound goes: a FluidSynth audio driver, or a sound file
// written at the pace of playing. Both ask the same render callback for their
// sound, so both go through the limiter.
#include <fluidsynth.h>

#include <memory>

namespace fretwright::win {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
};

// The FluidSynth driver that `settings` names ("audio.driver"); null when it does not open.
std::unique_ptr<AudioOutput> open_driver_output(fluid_settings_t* settings, fluid_audio_func_t render, void* data);

// A file named by "audio.file.name" of `settings`: a 16-bit stereo WAV file when
// the name ends in ".wav", else raw 16-bit samples in the machine's order. The
// file is complete once the output is destroyed. Null when it cannot be created.
std::unique_ptr<AudioOutput> open_file_output(fluid_settings_t* settings, fluid_audio_func_t render, void* data);

}  // namespace fretwright::win
