#pragma once
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/settings.h"
#include "win/dialogs/colours.h"

class QWidget;

namespace fretwright::win {

using fretwright::ConversionSettings;

// OptionsRecord: "FRETZV" "2.1" and a zero byte, then the settings,
// little-endian and unpadded (the fields from offset 31 on are at odd offsets).
inline constexpr std::size_t options_record_size = 47;

std::array<std::uint8_t, options_record_size> encode_options(const ConversionSettings& settings);

// false (settings untouched) for a bad signature, a short record or
// out-of-range values
[[nodiscard]] bool decode_options(const std::uint8_t* bytes, std::size_t size, ConversionSettings& settings);

// The file parts of Save Options / Load Options once the file dialog gave
// `path`; failures go to show_box with `owner`.
void save_options_file(const QString& path, const ConversionSettings& settings, QWidget* owner,
                       const ShowStopBox& show_box);
void load_options_file(const QString& path, ConversionSettings& settings, QWidget* owner, const ShowStopBox& show_box);

}  // namespace fretwright::win
