#pragma once
#include <QFont>
#include <QRect>
#include <QString>
#include <map>
#include <span>

class QDialog;
class QKeyEvent;
class QWidget;

namespace fretwright::win {

// Positions and sizes of a dialog template are in dialog units: a horizontal
// unit is a quarter of the dialog font's average character width, a vertical
// unit an eighth of its character height.
struct DialogUnits {
  int base_x = 4;  // average character width in pixels
  int base_y = 8;  // character height in pixels
  QRect to_pixels(int x, int y, int width, int height) const;
};

DialogUnits dialog_units(const QFont& font);

// "MS Sans Serif" at 8 points, or the nearest sans face this system has.
QFont dialog_font();

enum class ControlKind {
  auto_check_box,
  auto_radio_button,
  push_button,
  edit,  // one line unless control_multi_line
  static_left,
  static_centre,
};

enum ControlFlags : unsigned {
  control_group = 1u << 0,  // starts a group
  control_tab_stop = 1u << 1,
  control_auto_hscroll = 1u << 2,  // edit: text may grow beyond the field
  control_multi_line = 1u << 3,
  control_read_only = 1u << 4,
};

struct ControlTemplate {
  int id;
  ControlKind kind;
  const char* text;
  int x, y, width, height;
  unsigned flags;
};

enum class DialogFrame { sizing_min_max, modal };

struct DialogTemplate {
  const char* caption;
  int x, y, width, height;
  DialogFrame frame;
};

// Lays `dialog` out from its template: font, caption, frame, position relative
// to the owner, size, and one child per control in template order (which is
// also the Tab order). Each control is named "control_<id>" and carries the
// properties "control_id" and "group_start". Automatic radio buttons of one
// group exclude each other. Returns the controls by id.
std::map<int, QWidget*> build_dialog(QDialog& dialog, QWidget* owner, const DialogTemplate& dialog_template,
                                     std::span<const ControlTemplate> controls);

// Neither dialog has a default button or a cancel button: Enter and Esc do
// nothing. True when `event` is one of those keys and has been taken.
bool ignore_enter_and_escape(QKeyEvent& event);

}  // namespace fretwright::win
