/*
 * Turns constant dialog templates into live widgets. The font is chosen first, its measured letter
 * width and height give the dialog units, and these scale each template rectangle to pixels.
 * build_dialog then makes the children in template order, places them and collects them in a map
 * in which callers find a control by id. The dialog owns the children, so the map's pointers hold
 * only while it lives.
 */
#include "win/dialogs/dialog_template.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QValidator>

namespace fretwright::win {

namespace {

// Rounds like the platform's multiply-then-divide for the non-negative
// values of a template.
int scale(int value, int base, int divisor) { return (value * base + divisor / 2) / divisor; }

// An edit field without automatic horizontal scrolling takes no more text
// than its width shows.
class FitWidthValidator : public QValidator {
 public:
  explicit FitWidthValidator(QLineEdit* field) : QValidator(field), field_(field) {}

  // Invalid makes the line edit drop the keystroke instead of scrolling. The room is measured on
  // each call, so it follows the field's present width and font: a field 35 pixels wide with a
  // 1-pixel frame leaves 35 - 2 - 4 - 1 = 28 pixels for text.
  State validate(QString& input, int&) const override {
    const int frame = field_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field_);
    const int room = field_->width() - 2 * frame - 2 * text_margin - caret_width;
    return field_->fontMetrics().horizontalAdvance(input) <= room ? Acceptable : Invalid;
  }

 private:
  static constexpr int text_margin = 2;
  static constexpr int caret_width = 1;
  QLineEdit* field_;
};

// Gives the widget its text and the behaviour of its kind; build_dialog adds name, place and focus
// policy. Every ControlKind returns from the switch, and a new kind needs its own case because the
// caller uses the result at once.
QWidget* make_control(QDialog& dialog, const ControlTemplate& control) {
  const QString text = QString::fromLatin1(control.text);
  switch (control.kind) {
    case ControlKind::auto_check_box: return new QCheckBox(text, &dialog);
    case ControlKind::auto_radio_button: {
      auto* button = new QRadioButton(text, &dialog);
      // Qt's own exclusion spans all radio buttons of one parent, which would join separate groups
      // of a dialog into one.
      button->setAutoExclusive(false);  // the group's QButtonGroup excludes
      return button;
    }
    case ControlKind::push_button: {
      auto* button = new QPushButton(text, &dialog);
      // A push button inside a QDialog is auto-default unless told otherwise, and Enter could then
      // press it.
      button->setAutoDefault(false);
      button->setDefault(false);
      return button;
    }
    case ControlKind::edit:
      if (control.flags & control_multi_line) {
        auto* field = new QPlainTextEdit(&dialog);
        field->setReadOnly(control.flags & control_read_only);
        field->setLineWrapMode(QPlainTextEdit::NoWrap);
        field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        field->setTabChangesFocus(true);
        field->setPlainText(text);
        return field;
      } else {
        auto* field = new QLineEdit(text, &dialog);
        field->setReadOnly(control.flags & control_read_only);
        // The validator is a child of the field and is deleted with it.
        if (!(control.flags & control_auto_hscroll)) field->setValidator(new FitWidthValidator(field));
        return field;
      }
    case ControlKind::static_left:
    case ControlKind::static_centre: {
      auto* label = new QLabel(text, &dialog);
      // Keeps Qt from reading template text that looks like markup as rich text.
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignTop | (control.kind == ControlKind::static_left ? Qt::AlignLeft : Qt::AlignHCenter));
      return label;
    }
  }
  return nullptr;
}

}  // namespace

QRect DialogUnits::to_pixels(int x, int y, int width, int height) const {
  // Each value is rounded to the nearest pixel: with base_x 6 a width of 85 gives (85 * 6 + 2) / 4
  // = 128, and with base_y 13 a height of 10 gives (10 * 13 + 4) / 8 = 16.
  return QRect(scale(x, base_x, 4), scale(y, base_y, 8), scale(width, base_x, 4), scale(height, base_y, 8));
}

DialogUnits dialog_units(const QFont& font) {
  const QFontMetrics metrics(font);
  // The average width of the 52 letters, rounded, as the platform measures it.
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Dividing by 26 gives twice the average, so adding 1 and halving rounds it: 338 pixels give 13,
  // then 14 / 2 = 7.
  return DialogUnits{(letters / 26 + 1) / 2, metrics.height()};
}

QFont dialog_font() {
  QString family = QStringLiteral("MS Sans Serif");
  // QFont would silently replace a missing family, so each name is looked up first. The choice
  // also sets the dialog's size, as the units are measured from this font.
  if (!QFontDatabase::hasFamily(family)) {
    family = QStringLiteral("Liberation Sans");
    if (!QFontDatabase::hasFamily(family)) family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  }
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

std::map<int, QWidget*> build_dialog(QDialog& dialog, QWidget* owner, const DialogTemplate& dialog_template,
                                     std::span<const ControlTemplate> controls) {
  // The units must come from the same font the dialog gets; the children made later inherit it, so
  // their text fits the scaled rectangles.
  const QFont font = dialog_font();
  const DialogUnits units = dialog_units(font);
  dialog.setFont(font);
  dialog.setWindowTitle(QString::fromLatin1(dialog_template.caption));

  // CustomizeWindowHint switches off the default title bar buttons, leaving just those named here.
  Qt::WindowFlags flags =
      Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (dialog_template.frame == DialogFrame::sizing_min_max) flags |= Qt::WindowMinMaxButtonsHint;
  dialog.setWindowFlags(flags);

  const QRect frame =
      units.to_pixels(dialog_template.x, dialog_template.y, dialog_template.width, dialog_template.height);
  if (dialog_template.frame == DialogFrame::modal) dialog.setFixedSize(frame.size());
  else dialog.resize(frame.size());
  // Without an owner the template position is taken as a screen position.
  dialog.move(owner ? owner->mapToGlobal(frame.topLeft()) : frame.topLeft());

  std::map<int, QWidget*> by_id;
  QButtonGroup* radio_group = nullptr;
  for (const ControlTemplate& control : controls) {
    const bool group_start = control.flags & control_group;
    // A group flag on a control of any kind ends the radio group before it; the next radio button
    // then opens a new QButtonGroup.
    if (group_start) radio_group = nullptr;
    QWidget* widget = make_control(dialog, control);
    widget->setObjectName(QStringLiteral("control_%1").arg(control.id));
    widget->setProperty("control_id", control.id);
    widget->setProperty("group_start", group_start);
    widget->setGeometry(units.to_pixels(control.x, control.y, control.width, control.height));
    // Without the tab-stop flag a control is skipped by Tab but still takes focus from a click.
    // Labels keep their default policy.
    if (control.kind != ControlKind::static_left && control.kind != ControlKind::static_centre)
      widget->setFocusPolicy((control.flags & control_tab_stop) ? Qt::StrongFocus : Qt::ClickFocus);
    if (control.kind == ControlKind::auto_radio_button) {
      if (!radio_group) {
        radio_group = new QButtonGroup(&dialog);
        radio_group->setExclusive(true);
      }
      radio_group->addButton(static_cast<QRadioButton*>(widget), control.id);
    }
    // Ids must be unique within a template, since emplace keeps the first widget of an id.
    by_id.emplace(control.id, widget);
  }
  return by_id;
}

// On true the caller must not pass the event on to QDialog, where Esc rejects the dialog and Enter
// presses a default button.
bool ignore_enter_and_escape(QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event.accept(); return true;
    default: return false;
  }
}

}  // namespace fretwright::win
