#pragma once
// Beats per minute as every writer shows a tempo.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fretwright::score {

// Quarters a minute of a tempo in microseconds a quarter, rounded, at least 1.
inline long beats_per_minute(std::uint32_t microseconds_per_quarter) {
  return std::max(1L, std::lround(6e7 / std::max<std::uint32_t>(1, microseconds_per_quarter)));
}

}  // namespace fretwright::score
