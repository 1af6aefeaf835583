#pragma once
// How a fuzz input is laid out: a fixed block of settings bytes, then the
// MIDI file. The seed generator encodes with the same layout.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/settings.h"

namespace fretwright::fuzzing {

// Byte 0 and 1 hold the flags, one bit each, in this order.
inline constexpr std::int16_t ConversionSettings::*flag_fields[] = {
    &ConversionSettings::debug,
    &ConversionSettings::suggest_transpose,
    &ConversionSettings::raw_track_only,
    &ConversionSettings::show_version,
    &ConversionSettings::print_tab,
    &ConversionSettings::force_fit,
    &ConversionSettings::override_errors,
    &ConversionSettings::show_channel_line,
    &ConversionSettings::show_special_line,
    &ConversionSettings::show_chord_line,
};
inline constexpr int flag_count = static_cast<int>(std::size(flag_fields));

// Bits of byte 1 above the flags: options of the windowed target.
inline constexpr std::uint8_t options_file_bit = 0x80;  // values as an options file may hold them
inline constexpr std::uint8_t run_twice_bit = 0x40;     // a second run on the same engine

// Command-line edition: flags (2), tab_line_count, transpose, tuning.
inline constexpr std::size_t command_line_prefix = 5;
// Windowed edition: flags (2), tab_line_count (2), tuning (2), transpose,
// six custom deltas (2 each, big-endian).
inline constexpr std::size_t windowed_prefix = 19;

// Reads the prefix; bytes past the end of the input read as 0.
class PrefixReader {
 public:
  explicit PrefixReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t byte(std::size_t index) const { return index < bytes_.size() ? bytes_[index] : 0; }
  std::uint16_t word(std::size_t index) const { return static_cast<std::uint16_t>(byte(index) << 8 | byte(index + 1)); }

 private:
  std::span<const std::uint8_t> bytes_;
};

inline void read_flags(const PrefixReader& in, ConversionSettings& settings) {
  unsigned bits = in.byte(0) | (in.byte(1) & 0x03u) << 8;
  for (int i = 0; i < flag_count; ++i) settings.*flag_fields[i] = static_cast<std::int16_t>(bits >> i & 1u);
  settings.wait_for_return = 0;
}

inline ConversionSettings command_line_settings(std::span<const std::uint8_t> prefix) {
  PrefixReader in(prefix);
  ConversionSettings settings;
  read_flags(in, settings);
  settings.tab_line_count = static_cast<std::int16_t>(10 + in.byte(2) % 71);
  settings.transpose = static_cast<std::int8_t>(in.byte(3) % 81 - 40);
  settings.tuning = static_cast<std::int16_t>(in.byte(4) % 4);
  return settings;
}

// Through the option panel the values keep to its ranges; an options file
// can hold any 16-bit tab_line_count and tuning and any 8-bit transpose.
inline ConversionSettings windowed_settings(std::span<const std::uint8_t> prefix) {
  PrefixReader in(prefix);
  ConversionSettings settings;
  read_flags(in, settings);
  std::uint16_t tab_line_count = in.word(2);
  std::uint16_t tuning = in.word(4);
  std::uint8_t transpose = in.byte(6);
  if (in.byte(1) & options_file_bit) {
    settings.tab_line_count = static_cast<std::int16_t>(tab_line_count);
    settings.tuning = static_cast<std::int16_t>(tuning);
    settings.transpose = static_cast<std::int8_t>(transpose);
  } else {
    settings.tab_line_count = static_cast<std::int16_t>(1 + tab_line_count % 26);
    settings.tuning = static_cast<std::int16_t>(tuning % 5);
    settings.transpose = static_cast<std::int8_t>(transpose % 61 - 30);
  }
  for (std::size_t i = 0; i < 6; ++i) settings.custom_deltas[i] = static_cast<std::int16_t>(in.word(7 + 2 * i));
  return settings;
}

// The inverse of the readers, for seeds; values must be in the readers' ranges.
inline std::array<std::uint8_t, 2> encode_flags(const ConversionSettings& settings, std::uint8_t extra_bits = 0) {
  unsigned bits = 0;
  for (int i = 0; i < flag_count; ++i)
    if (settings.*flag_fields[i] != 0) bits |= 1u << i;
  return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8 | extra_bits)};
}

inline std::array<std::uint8_t, command_line_prefix> encode_command_line(const ConversionSettings& settings) {
  auto flags = encode_flags(settings);
  return {flags[0], flags[1], static_cast<std::uint8_t>(settings.tab_line_count - 10),
          static_cast<std::uint8_t>(settings.transpose + 40), static_cast<std::uint8_t>(settings.tuning)};
}

inline std::array<std::uint8_t, windowed_prefix> encode_windowed(const ConversionSettings& settings,
                                                                 std::uint8_t extra_bits = 0) {
  auto flags = encode_flags(settings, extra_bits);
  bool raw = (extra_bits & options_file_bit) != 0;
  auto tab = static_cast<std::uint16_t>(raw ? settings.tab_line_count : settings.tab_line_count - 1);
  auto tuning = static_cast<std::uint16_t>(settings.tuning);
  auto transpose = static_cast<std::uint8_t>(raw ? settings.transpose : settings.transpose + 30);
  std::array<std::uint8_t, windowed_prefix> out{flags[0],
                                                flags[1],
                                                static_cast<std::uint8_t>(tab >> 8),
                                                static_cast<std::uint8_t>(tab),
                                                static_cast<std::uint8_t>(tuning >> 8),
                                                static_cast<std::uint8_t>(tuning),
                                                transpose};
  for (std::size_t i = 0; i < 6; ++i) {
    auto delta = static_cast<std::uint16_t>(settings.custom_deltas[i]);
    out[7 + 2 * i] = static_cast<std::uint8_t>(delta >> 8);
    out[8 + 2 * i] = static_cast<std::uint8_t>(delta);
  }
  return out;
}

}  // namespace fretwright::fuzzing
