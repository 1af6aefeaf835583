#pragma once
// The error codes of the sequencer layer and their texts.
#include <cstdint>

namespace fretwright::win::mci_error {

inline constexpr std::uint32_t unknown_command = 301;
inline constexpr std::uint32_t unknown_alias = 302;
inline constexpr std::uint32_t unknown_device_type = 303;
inline constexpr std::uint32_t bad_parameter = 304;
inline constexpr std::uint32_t missing_quote = 305;
inline constexpr std::uint32_t value_out_of_range = 306;
inline constexpr std::uint32_t alias_in_use = 307;
inline constexpr std::uint32_t file_not_found = 308;
inline constexpr std::uint32_t file_unreadable = 309;
inline constexpr std::uint32_t not_a_midi_file = 310;
inline constexpr std::uint32_t no_sound_font = 311;
inline constexpr std::uint32_t no_audio_output = 312;
inline constexpr std::uint32_t synthesizer_failed = 313;
inline constexpr std::uint32_t audio_driver_failed = 314;

// The text of `code`; a code the layer does not give has a text of its own too.
const char* text_of(std::uint32_t code);

// Copies `text` into `buffer` (up to length - 1 characters and a zero); does
// nothing for a null buffer or a length of 0.
void copy_text(const char* text, char* buffer, unsigned length);

}  // namespace fretwright::win::mci_error
