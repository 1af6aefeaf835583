#pragma once
#include <cstdint>

#include "engine/version.h"

namespace fretwright {

inline constexpr char completion_date[] = "05/18/95";

// Which front end drives the engine; a few outputs differ between the two.
enum class Edition { command_line, windowed };

// The user's options. Flags are 0 or 1; readers test them for non-zero.
struct ConversionSettings {
  std::int16_t debug = 0;
  std::int16_t suggest_transpose = 0;
  std::int16_t raw_track_only = 0;
  std::int16_t show_version = 0;
  std::int16_t print_tab = 1;
  std::int16_t force_fit = 0;
  std::int16_t override_errors = 0;
  std::int16_t show_channel_line = 0;
  std::int16_t show_special_line = 0;
  std::int16_t show_chord_line = 0;
  std::int16_t tuning = 0;
  std::int16_t tab_line_count = 26;
  std::int16_t wait_for_return = 0;
  std::int8_t transpose = 0;
  std::int16_t custom_deltas[6] = {0, 0, 0, 0, 0, 0};
};

}  // namespace fretwright
