#include "colours.h"

#include <QBrush>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace fretwright::win {

QColor to_qcolor(std::uint32_t bbggrr) {
  return QColor(static_cast<int>(bbggrr & 0xFF), static_cast<int>((bbggrr >> 8) & 0xFF),
                static_cast<int>((bbggrr >> 16) & 0xFF));
}

void apply_dialog_colours(QWidget& dialog, const Colours& colours) {
  const QColor text = to_qcolor(colours.foreground);
  const QBrush brush(to_qcolor(colours.background));
  QPalette palette = dialog.palette();
  // Push buttons keep the platform's button face; everything else is painted
  // like the main window's edit view.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setBrush(group, QPalette::Window, brush);
    palette.setBrush(group, QPalette::Base, brush);
    palette.setColor(group, QPalette::WindowText, text);
    palette.setColor(group, QPalette::Text, text);
  }
  dialog.setPalette(palette);
  dialog.setAutoFillBackground(true);
  dialog.setProperty("bkbrush", QVariant::fromValue(brush));
}

}  // namespace fretwright::win
