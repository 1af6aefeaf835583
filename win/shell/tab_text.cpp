/*
 * Maps each byte to one character and back; text whose line ends are all CR LF survives the round
 * trip unchanged.
 */
#include "tab_text.h"

namespace fretwright::win {

QString view_text_from_tab(const char* tab_text) {
  QString text = QString::fromLatin1(tab_text);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text;
}

std::string tab_text_from_view(const QString& view_text) {
  QString text = view_text;
  text.replace(QChar('\n'), QLatin1String("\r\n"));
  return text.toLatin1().toStdString();
}

}  // namespace fretwright::win
