#include "win/sequencer/peak_limiter.h"

#include <algorithm>
#include <cmath>

namespace fretwright::win {

namespace {

// The gain comes back by this much a second once the loud passage is over: slow
// enough that a dense piece settles at a lower level rather than pumping.
constexpr double release_db_per_second = 5.0;

}  // namespace

PeakLimiter::PeakLimiter(double sample_rate)
    : release_step_(static_cast<float>(std::pow(10.0, release_db_per_second / 20.0 / std::max(sample_rate, 1.0)))) {}

void PeakLimiter::process(float* const* channels, int channel_count, int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    float peak = 0.0f;
    for (int c = 0; c < channel_count; ++c) {
      if (channels[c] != nullptr) peak = std::max(peak, std::fabs(channels[c][frame]));
    }
    gain_ = std::min(1.0f, gain_ * release_step_);
    if (peak * gain_ > ceiling) gain_ = ceiling / peak;
    if (gain_ == 1.0f) continue;
    for (int c = 0; c < channel_count; ++c) {
      if (channels[c] != nullptr) channels[c][frame] *= gain_;
    }
  }
}

}  // namespace fretwright::win
