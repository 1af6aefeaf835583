/*
 * Builds the modal chord dialog from a table of controls and looks up the names typed into it. The
 * button and the Enter key both lead to display_clicked, which copies the name into a fixed
 * buffer, has the engine fill another with the diagram and puts that into the read-only field. An
 * empty or unknown name ends in a message box instead and leaves the last diagram standing. Close
 * and Esc both end the dialog as accepted.
 */
#include "win/dialogs/chord_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>
#include <cstring>

#include "engine/chords.h"
#include "win/dialogs/dialog_template.h"

namespace fretwright::win {

namespace {

// These numbers tie the table below to the constructor, which finds each built control by its id.
constexpr int name_field_id = 131;
constexpr int diagram_field_id = 133;
constexpr int close_button_id = 134;
constexpr int display_button_id = 135;

// Counts the closing null, so at most 99 characters of a name are used.
constexpr std::size_t name_size = 100;
constexpr std::size_t diagram_size = 1000;

constexpr DialogTemplate chord_template{"Display Chord", 90, 70, 160, 190, DialogFrame::modal};

constexpr ControlTemplate chord_controls[] = {
    {name_field_id, ControlKind::edit, "", 60, 10, 40, 12, control_tab_stop},
    {diagram_field_id, ControlKind::edit, "", 50, 50, 60, 110,
     control_tab_stop | control_multi_line | control_read_only | control_auto_hscroll},
    {close_button_id, ControlKind::push_button, "Close", 60, 170, 40, 14, control_tab_stop},
    {display_button_id, ControlKind::push_button, "Display", 60, 30, 40, 14, control_tab_stop},
    {136, ControlKind::static_centre, "Enter Chord.  Use '#' for sharp, and '-' for flat:", 0, 0, 160, 10, 0},
};

}  // namespace

ChordDialog::ChordDialog(QWidget* owner, const QFont& medium_font, const Colours& colours, ShowStopBox show_box)
    : QDialog(owner), show_box_(std::move(show_box)) {
  const auto controls = build_dialog(*this, owner, chord_template, chord_controls);
  // The casts rely on the table: the plain edit entry becomes a QLineEdit, the one with
  // control_multi_line a QPlainTextEdit.
  name_field_ = static_cast<QLineEdit*>(controls.at(name_field_id));
  diagram_field_ = static_cast<QPlainTextEdit*>(controls.at(diagram_field_id));
  diagram_field_->setFont(medium_font);
  // Has to follow build_dialog, since it styles the child controls that exist at the time of the
  // call.
  apply_dialog_colours(*this, colours);
  name_field_->setFocus();
  connect(static_cast<QPushButton*>(controls.at(display_button_id)), &QPushButton::clicked, this,
          &ChordDialog::display_clicked);
  connect(static_cast<QPushButton*>(controls.at(close_button_id)), &QPushButton::clicked, this, &ChordDialog::accept);
}

void ChordDialog::display_clicked() {
  // Of 120 typed characters 99 are kept, and the zeroed array below supplies the null after them.
  const QByteArray typed = name_field_->text().toLatin1().left(name_size - 1);
  if (typed.isEmpty()) {
    show_box_(this, QStringLiteral("Did you enter a CHORD ?"));
    return;
  }
  std::array<char, name_size> name{};
  std::memcpy(name.data(), typed.constData(), static_cast<std::size_t>(typed.size()));
  std::array<char, diagram_size> diagram{};
  const int found = fretwright::chord_diagram(name.data(), diagram.data());
  // Emptied whether or not the chord is found, so that the next name can be typed at once.
  name_field_->clear();
  if (!found) {
    show_box_(this, QStringLiteral("Unknown CHORD name."));
    return;
  }
  // The diagram's lines end in CR LF; the field shows them as lines.
  QString text = QString::fromLatin1(diagram.data());
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  diagram_field_->setPlainText(text);
}

// Enter looks the chord up as Display does and Esc closes as Close does,
// whichever control has the focus.
void ChordDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The key is used up here and not passed on to QDialog, which has its own handling of Enter.
      event->accept();
      display_clicked();
      return;
    case Qt::Key_Escape:
      event->accept();
      // Closes the dialog itself, where the line above only marks the event as handled. QDialog
      // alone would treat Esc as a rejection.
      accept();
      return;
    default: QDialog::keyPressEvent(event);
  }
}

}  // namespace fretwright::win
