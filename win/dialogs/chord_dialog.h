#pragma once
#include <QDialog>
#include <QFont>
#include <map>

#include "win/dialogs/colours.h"

class QLineEdit;
class QPlainTextEdit;

namespace fretwright::win {

// Dialog 100 "Display Chord"; exec() it modally. Display looks the typed
// name up and shows its fingering diagram in medium_font; the last diagram
// stays until the next one found. Enter looks up, Esc closes.
class ChordDialog : public QDialog {
  Q_OBJECT

 public:
  ChordDialog(QWidget* owner, const QFont& medium_font, const Colours& colours, ShowStopBox show_box);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void display_clicked();

  ShowStopBox show_box_;
  QLineEdit* name_field_ = nullptr;
  QPlainTextEdit* diagram_field_ = nullptr;
};

}  // namespace fretwright::win
