#pragma once
// The sound the audio output plays: the synthesizer, kept under full scale.
#include <fluidsynth.h>

#include "win/sequencer/peak_limiter.h"

namespace fretwright::win {

// Fills the `channel_count` buffers of `length` frames with the synthesizer's
// sound, reverb and chorus mixed in, through `limiter`. FLUID_OK or FLUID_FAILED,
// as an audio driver's callback answers.
int render_limited(fluid_synth_t* synth, PeakLimiter& limiter, int length, int channel_count, float* out[]);

}  // namespace fretwright::win
