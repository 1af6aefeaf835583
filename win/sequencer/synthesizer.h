#pragma once
// A FluidSynth synthesizer with the General MIDI sound font loaded. The layer keeps
// one between devices, since loading a large sound font takes a noticeable time.
#include <cstdint>
#include <memory>

#include <fluidsynth.h>

#include "sequencer_options.h"

namespace fretwright::win {

class Synthesizer {
 public:
  // Gives 0 and the synthesizer, or an error code.
  static std::uint32_t create(const SequencerOptions& options,
                              std::unique_ptr<Synthesizer>& synthesizer);
  ~Synthesizer();
  Synthesizer(const Synthesizer&) = delete;
  Synthesizer& operator=(const Synthesizer&) = delete;

  fluid_settings_t* settings() const { return settings_; }
  fluid_synth_t* synth() const { return synth_; }

 private:
  Synthesizer() = default;

  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
};

}  // namespace fretwright::win
