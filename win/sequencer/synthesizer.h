#pragma once
// A FluidSynth synthesizer with the General MIDI sound font loaded. The layer keeps
// one between devices, since loading a large sound font takes a noticeable time.
#include <fluidsynth.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win/sequencer/audio_output.h"
#include "win/sequencer/sequencer_options.h"

namespace fretwright::win {

// FluidSynth's own gain of 0.2 leaves a guitar piece near -21 dBFS; five times
// that brings a General MIDI file of a few voices to between -9 and -3 dBFS. A
// denser file would clip at this gain: the audio output's limiter turns it down.
inline constexpr double playback_gain = 1.0;

class Synthesizer {
 public:
  // Gives 0 and the synthesizer, or an error code.
  [[nodiscard]] static std::uint32_t create(const SequencerOptions& options, std::unique_ptr<Synthesizer>& synthesizer);
  ~Synthesizer();
  Synthesizer(const Synthesizer&) = delete;
  Synthesizer& operator=(const Synthesizer&) = delete;

  fluid_settings_t* settings() const { return settings_; }
  fluid_synth_t* synth() const { return synth_; }

  // Opens an audio output on the first of the candidate drivers that works and
  // tries that one first from then on. The output asks `render` for its sound;
  // the "file" driver is our own, since FluidSynth's renders the synthesizer
  // directly. Null when no driver works.
  std::unique_ptr<AudioOutput> open_output(fluid_audio_func_t render, void* data);

 private:
  Synthesizer() = default;

  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  std::vector<std::string> audio_drivers_;
};

}  // namespace fretwright::win
