#pragma once
// One open sequencer device: a MIDI file played by a FluidSynth player on a
// synthesizer, through an audio output of its own. Playing goes on in
// FluidSynth's threads.
#include <fluidsynth.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "win/sequencer/peak_limiter.h"
#include "win/sequencer/sequencer_options.h"
#include "win/sequencer/synthesizer.h"

namespace fretwright::win {

class SequencerDevice {
 public:
  // Opens `file_name` on the `spare` synthesizer, or on a new one when there is
  // none. Gives 0 and the device, or an error code; after a failure `spare` holds
  // the synthesizer again when one could be made.
  [[nodiscard]] static std::uint32_t open(const std::string& file_name, const SequencerOptions& options,
                                          std::unique_ptr<Synthesizer>& spare,
                                          std::unique_ptr<SequencerDevice>& device);
  // Stops the music and releases the audio output, the player and the synthesizer.
  ~SequencerDevice();
  SequencerDevice(const SequencerDevice&) = delete;
  SequencerDevice& operator=(const SequencerDevice&) = delete;

  // Stops the music, releases the audio output and the player, and gives back the
  // synthesizer, silenced, for the next device.
  std::unique_ptr<Synthesizer> close();

  // 100 plays the file at its own tempo; 50 at half of it.
  [[nodiscard]] std::uint32_t set_tempo(int percent);
  // Stops the music and moves to `tick` of the file.
  [[nodiscard]] std::uint32_t seek(int tick);
  [[nodiscard]] std::uint32_t play();
  // Stops the music where it stands; the notes sounding end.
  [[nodiscard]] std::uint32_t stop();

 private:
  SequencerDevice() = default;
  void release_player();
  // The audio output's callback.
  static int render(void* data, int length, int effect_count, float* effects[], int channel_count, float* out[]);

  std::unique_ptr<Synthesizer> synthesizer_;
  fluid_player_t* player_ = nullptr;
  std::unique_ptr<AudioOutput> output_;
  std::optional<PeakLimiter> limiter_;
};

}  // namespace fretwright::win
