#include "win/sequencer/limited_render.h"

#include <algorithm>

namespace fretwright::win {

int render_limited(fluid_synth_t* synth, PeakLimiter& limiter, int length, int channel_count, float* out[]) {
  // The synthesizer adds to what the buffers hold.
  for (int c = 0; c < channel_count; ++c) {
    if (out[c] != nullptr) std::fill_n(out[c], length, 0.0f);
  }
  // The effects go into the same buffers as the dry sound, a stereo pair at a time.
  const int effect_count = channel_count - channel_count % 2;
  if (fluid_synth_process(synth, length, effect_count, out, channel_count, out) != FLUID_OK) return FLUID_FAILED;
  limiter.process(out, channel_count, length);
  return FLUID_OK;
}

}  // namespace fretwright::win
