#pragma once
#include <QColor>
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace fretwright::win {

// The main window's two colours, each 0x00BBGGRR.
struct Colours {
  std::uint32_t foreground = 0x000000;
  std::uint32_t background = 0xFFFFFF;
};

QColor to_qcolor(std::uint32_t bbggrr);

// A message box with the stop icon and an OK button, no caption of its own.
using ShowStopBox = std::function<void(QWidget* owner, const QString& text)>;

// Text in the foreground colour on the background colour for `dialog` and its
// controls; the background brush is also kept in the property "bkbrush".
void apply_dialog_colours(QWidget& dialog, const Colours& colours);

}  // namespace fretwright::win
