#include "win/dialogs/colours.h"

#include <QAbstractScrollArea>
#include <QBrush>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleOption>
#include <QVariant>
#include <QWidget>

namespace fretwright::win {

namespace {

// Draws the frames of check boxes, radio buttons and fields in the text
// colour, as the platform's monochrome control pictures take the colours of
// the dialog: the style's own outlines are shades of the background and
// vanish on a dark one. A field with the focus keeps the style's highlight.
class TextColourFrameStyle : public QProxyStyle {
 public:
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    const bool field_frame =
        element == PE_FrameLineEdit || (element == PE_Frame && qobject_cast<const QAbstractScrollArea*>(widget));
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton && !field_frame) return;
    if (field_frame && (option->state & State_HasFocus)) return;
    painter->save();
    painter->setPen(option->palette.color(QPalette::Text));
    painter->setBrush(Qt::NoBrush);
    if (element == PE_IndicatorRadioButton) {
      painter->setRenderHint(QPainter::Antialiasing, true);
      painter->drawEllipse(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
      painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
  }
};

}  // namespace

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
  auto* style = new TextColourFrameStyle;
  style->setParent(&dialog);
  for (QWidget* control : dialog.findChildren<QWidget*>()) control->setStyle(style);
}

}  // namespace fretwright::win
