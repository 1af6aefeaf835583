/*
 * Converts tab bytes to editor text and back. The encoding that tab_encoding finds has to be
 * passed to both conversions, since the decoded text no longer tells which bytes it came from.
 */
#include "win/tab_file/tab_text.h"

#include <QStringDecoder>

namespace fretwright::win {

namespace {

// Characters beyond U+FFFF fail as well, because both their surrogates lie above 0xFF.
bool fits_latin1(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() > 0xFF) return false;
  }
  return true;
}

}  // namespace

// Only the decoder's error state counts. Plain ASCII and empty text pass as UTF-8; a byte E9
// followed by a space is an error and gives Latin-1.
TabEncoding tab_encoding(std::string_view tab_text) {
  // Stateless and keeping a leading byte-order mark: the check alone decides.
  QStringDecoder decoder(QStringConverter::Utf8,
                         QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
  const QString decoded = decoder.decode(QByteArrayView(tab_text.data(), static_cast<qsizetype>(tab_text.size())));
  return decoder.hasError() ? TabEncoding::latin1 : TabEncoding::utf8;
}

QString view_text_from_tab(std::string_view tab_text, TabEncoding encoding) {
  const auto size = static_cast<qsizetype>(tab_text.size());
  QString text = encoding == TabEncoding::utf8 ? QString::fromUtf8(tab_text.data(), size)
                                               : QString::fromLatin1(tab_text.data(), size);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text;
}

std::string tab_text_from_view(const QString& view_text, TabEncoding& encoding) {
  QString text = view_text;
  text.replace(QChar('\n'), QLatin1String("\r\n"));
  // The switch covers the whole text: once U+0151 is typed, an E9 already there is written as C3
  // A9. It never goes back to Latin-1 here.
  if (encoding == TabEncoding::latin1 && !fits_latin1(text)) encoding = TabEncoding::utf8;
  return encoding == TabEncoding::utf8 ? text.toUtf8().toStdString() : text.toLatin1().toStdString();
}

}  // namespace fretwright::win
