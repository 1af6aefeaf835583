/*
 * Converts between a number field's text and an integer, refusing unfit text instead of clamping
 * it or reading only part of it.
 */
#include "win/dialogs/dialog_int.h"

namespace fretwright::win {

std::optional<std::int16_t> dialog_int_value(const QString& text) {
  qsizetype at = 0;
  const qsizetype end = text.size();
  while (at < end && (text[at] == u' ' || text[at] == u'\t')) ++at;
  bool negative = false;
  if (at < end && (text[at] == u'-' || text[at] == u'+')) {
    negative = text[at] == u'-';
    ++at;
  }
  const qsizetype digits_start = at;
  long magnitude = 0;
  for (; at < end && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    magnitude = magnitude * 10 + (text[at].unicode() - u'0');
    // Tested at each digit so that long input cannot overflow the long. 32768 passes here because
    // "-32768" needs it; without the minus it is refused below.
    if (magnitude > 32768) return std::nullopt;
  }
  if (at == digits_start || at != end) return std::nullopt;
  const long value = negative ? -magnitude : magnitude;
  if (value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

QString dialog_int_text(int value) { return QString::number(value); }

}  // namespace fretwright::win
