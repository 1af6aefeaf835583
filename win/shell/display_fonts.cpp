/*
 * Makes fonts of a given pixel height in one monospaced family, chosen from those installed.
 */
#include "win/shell/display_fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace fretwright::win {

namespace {

QString monospaced_family() {
  const QStringList families = QFontDatabase::families();
  for (const char* wanted : {"Courier New", "Liberation Mono"}) {
    if (families.contains(QString::fromLatin1(wanted), Qt::CaseInsensitive)) return wanted;
  }
  return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

}  // namespace

QFont make_display_font(int pixel_height) {
  // Looked up on the first call and kept, so that call must come after the application object
  // exists, which the font database needs.
  static const QString family = monospaced_family();
  QFont font(family);
  font.setPixelSize(pixel_height);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setWeight(QFont::Normal);
  return font;
}

}  // namespace fretwright::win
