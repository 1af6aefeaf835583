#pragma once
#include <array>
#include <cstdint>

#include "engine/settings.h"

namespace fretwright {

// Six open-string pitches, index 0 the first (high E) string.
using Tuning = std::array<std::uint8_t, 6>;

inline constexpr Tuning standard_tuning = {76, 71, 67, 62, 57, 52};
inline constexpr int highest_fret = 21;

// The open strings of a run: the preset, then the transposition.
Tuning prepare_tuning(const ConversionSettings& settings);

// "C0" .. "G10" for 0..127; above 127 the same rule goes on ("G#10" for 128).
const char* note_name(unsigned pitch);

}  // namespace fretwright
