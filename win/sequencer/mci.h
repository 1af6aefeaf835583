#pragma once
// A small command-string interface to a MIDI sequencer device, in the manner of
// the multimedia command strings of the windowed platform. The real one reads
// each string into a typed command (sequencer_command.h) for a sequencer
// (sequencer.h) over FluidSynth.
#include <cstdint>
#include <memory>

#include "win/sequencer/sequencer_options.h"

namespace fretwright::win {

class MciInterface {
 public:
  virtual ~MciInterface() = default;
  // Sends one command string; returns 0 or an error code. return_text receives the
  // device's return text (up to return_length - 1 characters and a zero).
  virtual std::uint32_t send_command(const char* command, char* return_text, unsigned return_length,
                                     void* notify_window) = 0;
  // The error text of a code, up to length - 1 characters and a zero.
  virtual void error_text(std::uint32_t code, char* text, unsigned length) = 0;
};

// The real layer: FluidSynth with the first General MIDI sound font found in the
// standard places, played through the audio driver FRETWRIGHT_AUDIO_DRIVER names,
// or else the first that works of FluidSynth's default and the desktop drivers.
std::unique_ptr<MciInterface> make_fluidsynth_mci();
// The same layer with its sound-font search and audio output chosen by `options`.
std::unique_ptr<MciInterface> make_fluidsynth_mci(const SequencerOptions& options);

}  // namespace fretwright::win
