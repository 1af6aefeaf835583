#pragma once
// Keeps the sound under full scale. A frame that would go over the ceiling lowers
// the gain at once, and the gain then comes back slowly, so that a dense passage
// is turned down for a moment rather than clipped.
#include <cstddef>

namespace fretwright::win {

class PeakLimiter {
 public:
  // -1 dBFS: room for the rounding of the sample conversion after it.
  static constexpr float ceiling = 0.891f;

  explicit PeakLimiter(double sample_rate);

  // Scales `frames` frames of the `channel_count` buffers in place; a null
  // buffer is skipped.
  void process(float* const* channels, int channel_count, int frames);

  float gain() const { return gain_; }

 private:
  float gain_ = 1.0f;
  float release_step_;  // the gain's rise per frame, as a factor
};

}  // namespace fretwright::win
