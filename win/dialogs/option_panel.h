#pragma once
#include <QDialog>
#include <map>

#include "engine/settings.h"
#include "win/dialogs/colours.h"

class QLineEdit;

namespace fretwright::win {

using fretwright::ConversionSettings;

// Dialog 112 "Option Panel"; exec() it modally. Check boxes and radio buttons
// change `settings` at once; the number fields are taken over only by Close,
// after their checks. Closing from the frame keeps the clicks and drops the
// typed numbers; Esc acts as Close, Enter does nothing.
class OptionPanel : public QDialog {
  Q_OBJECT

 public:
  OptionPanel(QWidget* owner, ConversionSettings& settings, const Colours& colours, ShowStopBox show_box);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void fill_from_settings();
  void connect_buttons();
  void close_clicked();
  QLineEdit* field(int id) const;

  ConversionSettings& settings_;
  ShowStopBox show_box_;
  std::map<int, QWidget*> controls_;
};

}  // namespace fretwright::win
