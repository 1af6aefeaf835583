#pragma once
// One open sequencer device: a MIDI file on a FluidSynth synthesizer with its
// own audio output. Playing goes on in FluidSynth's threads.
#include <cstdint>
#include <memory>
#include <string>

#include <fluidsynth.h>

#include "sequencer_options.h"

namespace fretwright::win {

class SequencerDevice {
 public:
  // Opens `file_name` on a new synthesizer; gives 0 and the device, or an error code.
  static std::uint32_t open(const std::string& file_name, const SequencerOptions& options,
                            std::unique_ptr<SequencerDevice>& device);
  // Stops the music and releases the audio output and the synthesizer.
  ~SequencerDevice();
  SequencerDevice(const SequencerDevice&) = delete;
  SequencerDevice& operator=(const SequencerDevice&) = delete;

  // 100 plays the file at its own tempo; 50 at half of it.
  std::uint32_t set_tempo(int percent);
  // Stops the music and moves to `tick` of the file.
  std::uint32_t seek(int tick);
  std::uint32_t play();

 private:
  SequencerDevice() = default;

  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
  fluid_audio_driver_t* driver_ = nullptr;
};

}  // namespace fretwright::win
