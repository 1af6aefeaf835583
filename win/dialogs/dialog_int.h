#pragma once
#include <QString>
#include <cstdint>
#include <optional>

namespace fretwright::win {

// The signed dialog-integer conversion of a field's text: leading blanks, an
// optional sign, then decimal digits up to the end, fitting -32768..32767.
// Empty text, text without digits or with anything after them, and numbers
// out of range do not convert.
std::optional<std::int16_t> dialog_int_value(const QString& text);

QString dialog_int_text(int value);

}  // namespace fretwright::win
