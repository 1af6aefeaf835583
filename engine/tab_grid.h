#pragma once
#include <cstdint>

namespace fretwright {

inline constexpr std::uint8_t NO_FRET = 129;
inline constexpr std::uint8_t NO_CHANNEL = 130;
inline constexpr std::uint8_t LABEL_EMPTY = 131;
inline constexpr std::uint8_t LABEL_NOTE = 132;
inline constexpr std::uint8_t LABEL_TOO_LOW = 133;
inline constexpr std::uint8_t LABEL_NO_FRET = 134;
inline constexpr std::uint8_t LABEL_BAR = 135;
inline constexpr std::uint8_t LABEL_TRACK_START = 136;
inline constexpr std::uint8_t LABEL_TRACK_END = 137;

struct TabColumn {
  std::uint8_t frets[6];
  std::uint8_t info_label;
  std::uint8_t channel;
  char mark;
};

}  // namespace fretwright
