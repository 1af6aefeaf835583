/*
 * Runs the option panel over the caller's ConversionSettings, held by reference. Tables tie
 * control ids to settings members, and the constructor builds the widgets, fills them and only
 * then connects them, so filling writes nothing back. After that a toggle writes at once, while
 * the number fields stay plain text until close_clicked has checked them and stores them together.
 * Ids in the tables must exist in panel_controls, since the lookup throws for an unknown one.
 */
#include "win/dialogs/option_panel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

#include "win/dialogs/dialog_int.h"
#include "win/dialogs/dialog_template.h"

namespace fretwright::win {

namespace {

constexpr int tab_field_id = 113;
constexpr int transpose_field_id = 115;
constexpr int close_button_id = 125;
// Position of the Custom button, 132, in tuning_buttons. The two must change together: the delta
// fields count only for this tuning.
constexpr int custom_tuning = 4;

// Position and size are in dialog units, with the position relative to the owner.
constexpr DialogTemplate panel_template{"Option Panel", 66, 26, 240, 164, DialogFrame::sizing_min_max};

constexpr unsigned check = control_tab_stop;
// The scroll flag keeps make_control from attaching a FitWidthValidator, so text of any width can
// be typed and is judged on closing.
constexpr unsigned number = control_tab_stop | control_auto_hscroll;

// The order matters beyond Tab: 124 starts the tuning group, 121, 122, 123 and 132 join it, and
// the group flag on Close ends it. A control with that flag placed among them would split the
// tunings into two groups that no longer exclude each other.
constexpr ControlTemplate panel_controls[] = {
    {109, ControlKind::auto_check_box, "Show Channel", 9, 16, 85, 10, check | control_group},
    {103, ControlKind::auto_check_box, "Suppress Tab Output", 9, 26, 91, 10, check},
    {105, ControlKind::auto_check_box, "Debug Output", 9, 36, 61, 10, check},
    {106, ControlKind::auto_check_box, "Force Fit Notes", 9, 46, 73, 10, check},
    {108, ControlKind::auto_check_box, "Show Special Parameters", 9, 56, 110, 10, check},
    {104, ControlKind::auto_check_box, "Suggest Transpose Values", 9, 66, 110, 10, check},
    {107, ControlKind::auto_check_box, "Override Errors", 9, 76, 63, 10, check},
    {110, ControlKind::auto_check_box, "Show Chords", 9, 86, 70, 10, check},
    {113, ControlKind::edit, "", 193, 19, 32, 12, number | control_group},
    {114, ControlKind::static_left, "Tab Values/Line:", 123, 21, 64, 12, 0},
    {116, ControlKind::static_left, "Transpose Steps:", 123, 39, 65, 13, 0},
    {115, ControlKind::edit, "", 193, 39, 32, 12, number},
    {308, ControlKind::static_centre, "Flags:", 9, 5, 100, 8, 0},
    {309, ControlKind::static_centre, "Values:", 125, 5, 100, 10, 0},
    {311, ControlKind::static_centre, "Tunings:", 9, 97, 83, 10, 0},
    {124, ControlKind::auto_radio_button, "Standard Tuning", 9, 107, 71, 10, check | control_group},
    {121, ControlKind::auto_radio_button, "Drop D", 9, 117, 43, 10, check},
    {122, ControlKind::auto_radio_button, "Open G", 9, 127, 44, 10, check},
    {123, ControlKind::auto_radio_button, "D Modal", 9, 137, 49, 10, check},
    {132, ControlKind::auto_radio_button, "Custom", 9, 147, 45, 10, check},
    {125, ControlKind::push_button, "Close", 96, 140, 43, 14, check | control_group},
    {141, ControlKind::edit, "", 96, 119, 20, 12, number},
    {137, ControlKind::edit, "", 119, 119, 20, 12, number},
    {138, ControlKind::edit, "", 142, 119, 20, 12, number},
    {139, ControlKind::edit, "", 165, 119, 20, 12, number},
    {140, ControlKind::edit, "", 188, 119, 20, 12, number},
    {136, ControlKind::edit, "", 211, 119, 20, 12, number},
    {142, ControlKind::static_centre, "E", 96, 111, 20, 8, 0},
    {143, ControlKind::static_centre, "B", 119, 111, 20, 8, 0},
    {144, ControlKind::static_centre, "G", 142, 111, 20, 8, 0},
    {145, ControlKind::static_centre, "D", 165, 111, 20, 8, 0},
    {146, ControlKind::static_centre, "A", 188, 111, 20, 8, 0},
    {147, ControlKind::static_centre, "E", 211, 111, 20, 8, 0},
    {149, ControlKind::static_centre, "High ----->", 92, 101, 48, 8, 0},
    {150, ControlKind::static_centre, "Low", 211, 102, 20, 8, 0},
    {152, ControlKind::static_centre, "Custom Tuning Deltas:", 118, 90, 93, 8, 0},
};

// Ties a check box to the setting it shows. With checked_when_off the box shows the opposite of
// the setting.
struct FlagBox {
  int id;
  std::int16_t ConversionSettings::*setting;
  bool checked_when_off;
};

// Only 103 is inverted: its text says suppress while print_tab says print, so it is checked when
// print_tab is 0.
constexpr FlagBox flag_boxes[] = {
    {109, &ConversionSettings::show_channel_line, false},
    {103, &ConversionSettings::print_tab, true},
    {105, &ConversionSettings::debug, false},
    {106, &ConversionSettings::force_fit, false},
    {108, &ConversionSettings::show_special_line, false},
    {104, &ConversionSettings::suggest_transpose, false},
    {107, &ConversionSettings::override_errors, false},
    {110, &ConversionSettings::show_chord_line, false},
};

// Radio button of each tuning, 0 to 4.
constexpr int tuning_buttons[] = {124, 121, 122, 123, 132};

struct DeltaField {
  int id;
  const char* invalid_message;
};

// high E string first, as custom_deltas
constexpr DeltaField delta_fields[] = {
    {141, "Invalid High E delta value."},   {137, "Invalid B string delta value."},
    {138, "Invalid G string delta value."}, {139, "Invalid D string delta value."},
    {140, "Invalid A string delta value."}, {136, "Invalid low E delta value."},
};

}  // namespace

// The panel keeps a reference to `settings`, which must outlive it.
OptionPanel::OptionPanel(QWidget* owner, ConversionSettings& settings, const Colours& colours, ShowStopBox show_box)
    : QDialog(owner), settings_(settings), show_box_(std::move(show_box)) {
  controls_ = build_dialog(*this, owner, panel_template, panel_controls);
  fill_from_settings();
  field(tab_field_id)->setFocus();
  // Comes after build_dialog because the colours go to the controls as well.
  apply_dialog_colours(*this, colours);
  connect_buttons();
}

// The cast is unchecked, so `id` must belong to a single-line edit.
QLineEdit* OptionPanel::field(int id) const { return static_cast<QLineEdit*>(controls_.at(id)); }

void OptionPanel::fill_from_settings() {
  // The fields start at 0 and keep that for a preset tuning; the stored deltas are shown only when
  // the tuning is custom.
  for (const DeltaField& delta : delta_fields) field(delta.id)->setText(dialog_int_text(0));
  for (const FlagBox& box : flag_boxes) {
    const bool on = settings_.*box.setting != 0;
    // The comparison flips the state for inverted boxes: print_tab 1 gives true != true,
    // unchecked, and print_tab 0 gives false != true, checked.
    static_cast<QAbstractButton*>(controls_.at(box.id))->setChecked(on != box.checked_when_off);
  }
  field(transpose_field_id)->setText(dialog_int_text(settings_.transpose));
  field(tab_field_id)->setText(dialog_int_text(settings_.tab_line_count));
  // A tuning outside the table leaves the whole radio group unchecked instead of indexing past its
  // end.
  if (settings_.tuning >= 0 && settings_.tuning < static_cast<int>(std::size(tuning_buttons)))
    static_cast<QAbstractButton*>(controls_.at(tuning_buttons[settings_.tuning]))->setChecked(true);
  if (settings_.tuning == custom_tuning) {
    for (std::size_t i = 0; i < std::size(delta_fields); ++i)
      field(delta_fields[i].id)->setText(dialog_int_text(settings_.custom_deltas[i]));
  }
}

void OptionPanel::connect_buttons() {
  for (const FlagBox& box : flag_boxes) {
    auto* button = static_cast<QAbstractButton*>(controls_.at(box.id));
    connect(button, &QAbstractButton::toggled, this, [this, box](bool checked) {
      // The reverse of the mapping in fill_from_settings: checking 103 gives true != true and
      // stores 0. A toggle stores just 0 or 1, whatever non-zero value stood there before.
      settings_.*box.setting = static_cast<std::int16_t>(checked != box.checked_when_off ? 1 : 0);
    });
  }
  for (int tuning = 0; tuning < static_cast<int>(std::size(tuning_buttons)); ++tuning) {
    auto* button = static_cast<QAbstractButton*>(controls_.at(tuning_buttons[tuning]));
    connect(button, &QAbstractButton::toggled, this, [this, tuning](bool checked) {
      // Changing the tuning toggles two buttons, the old one off and the new one on. Only the one
      // switched on may write, or the result would depend on the order of the signals.
      if (checked) settings_.tuning = static_cast<std::int16_t>(tuning);
    });
  }
  connect(static_cast<QPushButton*>(controls_.at(close_button_id)), &QPushButton::clicked, this,
          &OptionPanel::close_clicked);
}

// Checks all the numbers before storing the first, so a refusal leaves them unchanged in the
// settings and the panel open. One message is shown per attempt, for the first check that fails.
void OptionPanel::close_clicked() {
  const auto refuse = [this](const char* message) { show_box_(this, QString::fromLatin1(message)); };
  const std::optional<std::int16_t> transpose = dialog_int_value(field(transpose_field_id)->text());
  if (!transpose) return refuse("Invalid Transpose value.");
  std::array<std::int16_t, 6> deltas{};
  // The radio buttons have already written the tuning, so this is the current choice. For a preset
  // the delta fields are not even parsed, and bad text in them does not prevent closing.
  if (settings_.tuning == custom_tuning) {
    for (std::size_t i = 0; i < deltas.size(); ++i) {
      // delta_fields, deltas and custom_deltas share one string order, so the same index serves
      // all three.
      const auto delta = dialog_int_value(field(delta_fields[i].id)->text());
      if (!delta) return refuse(delta_fields[i].invalid_message);
      deltas[i] = *delta;
    }
  }
  // Tested after the deltas: with a transpose of 40 and an unreadable custom delta, the delta is
  // reported first. The range also lets the value fit the int8_t it is stored in.
  if (*transpose < -30 || *transpose > 30) return refuse("Transpose value must be between -30 and 30.");
  const std::optional<std::int16_t> tab_count = dialog_int_value(field(tab_field_id)->text());
  if (!tab_count) return refuse("Invalid Tab Line Count value.");
  // These limits and those of transpose match the ones decode_options enforces, so numbers
  // accepted here can be loaded again from a file.
  if (*tab_count < 1 || *tab_count > 26) return refuse("Tab Line Count value must be between 1 and 26.");

  settings_.transpose = static_cast<std::int8_t>(*transpose);
  if (settings_.tuning == custom_tuning) std::copy(deltas.begin(), deltas.end(), std::begin(settings_.custom_deltas));
  settings_.tab_line_count = *tab_count;
  accept();
}

// Esc closes as the Close button does, with its checks; Enter does nothing.
void OptionPanel::keyPressEvent(QKeyEvent* event) {
  // Must come before ignore_enter_and_escape, which would swallow Esc; QDialog's own handling
  // would close the panel without the checks.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    close_clicked();
    return;
  }
  if (!ignore_enter_and_escape(*event)) QDialog::keyPressEvent(event);
}

}  // namespace fretwright::win
