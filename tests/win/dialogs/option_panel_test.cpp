/*
 * Drives the option panel with simulated clicks and keys and checks what reaches the
 * ConversionSettings it was opened on. Two paths are kept apart: check boxes and radio buttons
 * write their setting at once, while typed numbers are taken over only when Close or Esc has
 * checked them. The fixture holds the settings, a recorder in place of message boxes, and the
 * panel, which a test may open again to see what was kept. The last tests compare layout and
 * colours with the dialog template and the chosen colour pair. Controls are addressed by their
 * template ids throughout.
 */
#include "win/dialogs/option_panel.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <array>
#include <memory>
#include <optional>

#include "tests/win/dialogs/dialog_test_support.h"
#include "tests/win/dialogs/stop_box_recorder.h"
#include "win/dialogs/dialog_template.h"

using fretwright::ConversionSettings;
using namespace fretwright::win;

namespace {

// Field ids in the order of custom_deltas, which is not the order of the ids: index 0, the high E,
// is field 141, and index 5, the low E, is field 136.
constexpr std::array<int, 6> delta_ids = {141, 137, 138, 139, 140, 136};

// The panel writes into settings and reports through boxes, so both are declared before it:
// members are destroyed in reverse order, and the panel goes first.
class OptionPanelTest : public ::testing::Test {
 protected:
  ConversionSettings settings;
  StopBoxRecorder boxes;
  std::unique_ptr<OptionPanel> panel;

  // Opens a panel on the settings as they are now. The new panel is built before the assignment
  // destroys the previous one, and pointers to the old controls are dead afterwards.
  OptionPanel& open() {
    panel = std::make_unique<OptionPanel>(nullptr, settings, Colours{}, boxes.box());
    panel->show();
    return *panel;
  }
  // An id without a control of this type ends the whole run through qFatal, so callers use the
  // result without a null check.
  QLineEdit* field(int id) const { return control<QLineEdit>(*panel, id); }
  QAbstractButton* button(int id) const { return control<QAbstractButton>(*panel, id); }
  std::array<QString, 6> delta_texts() const {
    std::array<QString, 6> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = field(delta_ids[i])->text();
    return texts;
  }
  // 125 is the Close button, which checks the typed numbers; panel->close() takes the other path
  // and drops them.
  void press_close() { QTest::mouseClick(button(125), Qt::LeftButton); }
};

// What a control's text needs across: its indicator and the text itself.
int text_width(const QWidget& widget) {
  const QStyle* style = widget.style();
  const int advance = [&] {
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
      return widget.fontMetrics().horizontalAdvance(label->text());
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
      return widget.fontMetrics().horizontalAdvance(button->text());
    // Fields have no fixed text to fit, so they count as 0 wide and pass the width check in the
    // layout test.
    return 0;
  }();
  if (qobject_cast<const QCheckBox*>(&widget))
    return style->pixelMetric(QStyle::PM_IndicatorWidth) + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) +
           advance;
  if (qobject_cast<const QRadioButton*>(&widget))
    return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
           style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) + advance;
  // A push button needs its margin on both sides of the text, hence twice.
  if (qobject_cast<const QPushButton*>(&widget)) return 2 * style->pixelMetric(QStyle::PM_ButtonMargin) + advance;
  return advance;
}

using Deltas = std::array<QString, 6>;
const Deltas zeros = {"0", "0", "0", "0", "0", "0"};

TEST_F(OptionPanelTest, OpensWithTheDefaultSettings) {
  open();
  EXPECT_EQ(panel->windowTitle(), "Option Panel");
  EXPECT_EQ(field(113)->text(), "26");
  EXPECT_EQ(field(115)->text(), "0");
  EXPECT_EQ(delta_texts(), zeros);
  // Box 103 suppresses the tab output, so it is the inverse of print_tab: the default print_tab of
  // 1 leaves it unchecked like the other seven.
  for (int id : {109, 103, 105, 106, 108, 104, 107, 110}) EXPECT_FALSE(button(id)->isChecked()) << id;
  EXPECT_TRUE(button(124)->isChecked());
  EXPECT_EQ(panel->focusWidget(), field(113));
}

TEST_F(OptionPanelTest, OpensWithEveryFlagAndNumberOfTheSettings) {
  settings.show_channel_line = settings.debug = settings.force_fit = 1;
  settings.show_special_line = settings.suggest_transpose = 1;
  settings.override_errors = settings.show_chord_line = 1;
  // Zero here ticks box 103, while the other seven flags need a 1 to tick theirs.
  settings.print_tab = 0;
  settings.transpose = -7;
  settings.tab_line_count = 12;
  settings.tuning = 4;
  // -32768 is the lowest 16-bit value: stored deltas are shown without a range limit.
  const std::int16_t deltas[6] = {-2, 0, 1, 2, 3, -32768};
  std::copy(std::begin(deltas), std::end(deltas), settings.custom_deltas);
  open();
  for (int id : {109, 103, 105, 106, 108, 104, 107, 110}) EXPECT_TRUE(button(id)->isChecked()) << id;
  EXPECT_EQ(field(115)->text(), "-7");
  EXPECT_EQ(field(113)->text(), "12");
  EXPECT_TRUE(button(132)->isChecked());
  EXPECT_EQ(delta_texts(), Deltas({"-2", "0", "1", "2", "3", "-32768"}));
}

TEST_F(OptionPanelTest, CustomDeltasShowOnlyForTheCustomTuning) {
  // Values other than 0 are needed here, or hidden deltas would look the same as shown ones.
  std::fill(std::begin(settings.custom_deltas), std::end(settings.custom_deltas), 5);
  // Indexed by the tuning value: 0 is button 124, then 121, 122 and 123 for 1 to 3. The custom
  // tuning, 4, is button 132 and is tried separately below.
  const int buttons[] = {124, 121, 122, 123};
  for (std::int16_t tuning = 0; tuning < 4; ++tuning) {
    settings.tuning = tuning;
    open();
    EXPECT_TRUE(button(buttons[tuning])->isChecked());
    EXPECT_EQ(delta_texts(), zeros) << "tuning " << tuning;
  }
  settings.tuning = 4;
  open();
  EXPECT_EQ(delta_texts(), Deltas({"5", "5", "5", "5", "5", "5"}));
}

TEST_F(OptionPanelTest, ClicksSetTheirSettingAtOnce) {
  open();
  struct Box {
    int id;
    // A pointer to member lets one loop read a different field of the settings for each box.
    std::int16_t ConversionSettings::*setting;
    std::int16_t after_click;
  };
  const Box boxes_and_settings[] = {
      {109, &ConversionSettings::show_channel_line, 1},
      {103, &ConversionSettings::print_tab, 0},
      {105, &ConversionSettings::debug, 1},
      {106, &ConversionSettings::force_fit, 1},
      {108, &ConversionSettings::show_special_line, 1},
      {104, &ConversionSettings::suggest_transpose, 1},
      {107, &ConversionSettings::override_errors, 1},
      {110, &ConversionSettings::show_chord_line, 1},
  };
  for (const Box& box : boxes_and_settings) {
    click(button(box.id));
    EXPECT_EQ(settings.*box.setting, box.after_click) << box.id;
    click(button(box.id));
    // The second click must restore the start value: 1 - 1 gives 0 for a normal flag, and 1 - 0
    // gives 1 for print_tab.
    EXPECT_EQ(settings.*box.setting, 1 - box.after_click) << box.id;
  }
  // Button 124 comes last because it is checked when the panel opens; clicked first, it would
  // leave the tuning at 0 and prove nothing.
  const int radios[] = {132, 121, 122, 123, 124};
  const int tunings[] = {4, 1, 2, 3, 0};
  for (int i = 0; i < 5; ++i) {
    click(button(radios[i]));
    EXPECT_EQ(settings.tuning, tunings[i]) << radios[i];
    // The group knows its buttons by their template ids, so checkedId() can be compared with the
    // id that was clicked.
    EXPECT_EQ(button(radios[i])->group()->checkedId(), radios[i]);
  }
  EXPECT_TRUE(boxes.texts.isEmpty());
  EXPECT_TRUE(panel->isVisible());
}

// The cases pin down which message wins when several fields are wrong. The transpose text must be
// readable first, then the deltas from high E to low E, if the tuning is custom; then comes the
// transpose range, and after it the tab line count. So transpose 31 with "x" for the B string
// names the B string, and tab "abc" with transpose 99 names the transpose range.
TEST_F(OptionPanelTest, CloseChecksTheTypedNumbersInOrder) {
  struct Case {
    std::int16_t tuning;
    const char* tab;
    const char* transpose;
    Deltas deltas;
    const char* message;  // null: accepted
    int tab_value = 0;
    int transpose_value = 0;
    // These defaults equal the deltas each case starts with: under a tuning other than custom, an
    // accepted Close leaves the stored deltas as they were.
    std::array<std::int16_t, 6> delta_values = {1, 2, 3, 4, 5, 6};
  };
  const Case cases[] = {
      {0, "27", "0", zeros, "Tab Line Count value must be between 1 and 26."},
      {0, "0", "0", zeros, "Tab Line Count value must be between 1 and 26."},
      {0, "26", "0", zeros, nullptr, 26, 0},
      {0, "1", "0", zeros, nullptr, 1, 0},
      {0, "  7", " -30", zeros, nullptr, 7, -30},
      {0, "10", "+30", zeros, nullptr, 10, 30},
      {0, "", "0", zeros, "Invalid Tab Line Count value."},
      {0, "2x", "0", zeros, "Invalid Tab Line Count value."},
      {0, "26", "31", zeros, "Transpose value must be between -30 and 30."},
      {0, "26", "-31", zeros, "Transpose value must be between -30 and 30."},
      {0, "26", "250", zeros, "Transpose value must be between -30 and 30."},
      {0, "26", "abc", zeros, "Invalid Transpose value."},
      {0, "26", "", zeros, "Invalid Transpose value."},
      {0, "abc", "abc", zeros, "Invalid Transpose value."},
      {0, "abc", "99", zeros, "Transpose value must be between -30 and 30."},
      {0, "26", "0", {"x", "x", "", "", "", ""}, nullptr, 26, 0},  // deltas not read
      {4, "26", "0", {"0", "x", "0", "0", "0", "0"}, "Invalid B string delta value."},
      {4, "26", "0", {"x", "0", "0", "0", "0", "x"}, "Invalid High E delta value."},
      {4, "26", "0", {"0", "0", "y", "0", "0", "0"}, "Invalid G string delta value."},
      {4, "26", "0", {"0", "0", "0", "-", "0", "0"}, "Invalid D string delta value."},
      {4, "26", "0", {"0", "0", "0", "0", "40000", "0"}, "Invalid A string delta value."},
      {4, "26", "0", {"0", "0", "0", "0", "0", ""}, "Invalid low E delta value."},
      {4, "26", "31", {"0", "x", "0", "0", "0", "0"}, "Invalid B string delta value."},
      {4, "26", "x", {"0", "x", "0", "0", "0", "0"}, "Invalid Transpose value."},
      {4, "12", "-5", {"-2", "0", "0", "0", "0", "-2"}, nullptr, 12, -5, {-2, 0, 0, 0, 0, -2}},
  };
  for (const Case& c : cases) {
    settings = ConversionSettings{};
    settings.tuning = c.tuning;
    // The start deltas are not 0, so a panel that wrote its zero fields back under a standard
    // tuning would be caught.
    const std::int16_t start_deltas[6] = {1, 2, 3, 4, 5, 6};
    std::copy(std::begin(start_deltas), std::end(start_deltas), settings.custom_deltas);
    // Assigned in place, so the address that the previous panel's callback holds stays valid until
    // open() replaces that panel.
    boxes = StopBoxRecorder{};
    open();
    type_into(field(113), c.tab);
    type_into(field(115), c.transpose);
    for (std::size_t i = 0; i < delta_ids.size(); ++i) type_into(field(delta_ids[i]), c.deltas[i]);
    press_close();

    const std::string what = std::string(c.tab) + " / " + c.transpose;
    if (c.message) {
      // Comparing the whole list also proves that one message is shown per press, even when two
      // fields are wrong.
      EXPECT_EQ(boxes.texts, QStringList{c.message}) << what;
      EXPECT_EQ(boxes.owners, std::vector<QWidget*>{panel.get()}) << what;
      EXPECT_TRUE(panel->isVisible()) << what;
      // A refused Close takes over nothing: the two numbers keep their defaults of 26 and 0, and
      // the first delta its start value.
      EXPECT_EQ(settings.tab_line_count, 26) << what;
      EXPECT_EQ(settings.transpose, 0) << what;
      EXPECT_EQ(settings.custom_deltas[0], 1) << what;
    } else {
      EXPECT_TRUE(boxes.texts.isEmpty()) << what << ": " << boxes.texts.join('|').toStdString();
      EXPECT_FALSE(panel->isVisible()) << what;
      EXPECT_EQ(panel->result(), QDialog::Accepted) << what;
      EXPECT_EQ(settings.tab_line_count, c.tab_value) << what;
      EXPECT_EQ(settings.transpose, c.transpose_value) << what;
      for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(settings.custom_deltas[i], c.delta_values[i]) << what;
    }
  }
}

TEST_F(OptionPanelTest, CustomDeltasComeBackUntilAnotherTuningIsChosen) {
  open();
  click(button(132));
  const Deltas typed = {"-2", "0", "0", "0", "0", "-2"};
  for (std::size_t i = 0; i < delta_ids.size(); ++i) type_into(field(delta_ids[i]), typed[i]);
  press_close();
  // The rest relies on this Close having been accepted; if it was refused, the deltas were not
  // stored and the later checks would mislead.
  ASSERT_FALSE(panel->isVisible());

  open();
  EXPECT_TRUE(button(132)->isChecked());
  EXPECT_EQ(delta_texts(), typed);
  click(button(121));
  press_close();

  open();
  EXPECT_TRUE(button(121)->isChecked());
  // Choosing another tuning hides the deltas but does not erase them: the fields show 0 while the
  // settings below still hold -2 at both ends.
  EXPECT_EQ(delta_texts(), zeros);
  EXPECT_EQ(settings.custom_deltas[0], -2);
  EXPECT_EQ(settings.custom_deltas[5], -2);
}

TEST_F(OptionPanelTest, FrameCloseKeepsClicksAndDropsTypedNumbers) {
  // Both settings start away from their defaults, so that the clicks below have a visible effect:
  // print_tab goes from 0 to 1 and the tuning from 4 to 2.
  settings.print_tab = 0;
  settings.tuning = 4;
  open();
  click(button(103));  // Suppress Tab Output off
  click(button(122));  // Open G
  type_into(field(113), "12");
  type_into(field(115), "-3");
  type_into(field(141), "7");
  // Closing the window skips the number checks and ends as Rejected. Clicked settings were written
  // at once and stay; the 12, -3 and 7 are lost.
  panel->close();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(panel->result(), QDialog::Rejected);
  EXPECT_EQ(settings.print_tab, 1);
  EXPECT_EQ(settings.tuning, 2);
  EXPECT_EQ(settings.tab_line_count, 26);
  EXPECT_EQ(settings.transpose, 0);
  EXPECT_EQ(settings.custom_deltas[0], 0);
  EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(OptionPanelTest, EnterDoesNothing) {
  open();
  // A valid number, so that an Enter acting as Close would be accepted, hide the panel and store
  // 12 where 26 is expected.
  type_into(field(113), "12");
  // Enter is sent to fields, to the Close button, to a check box and to the panel itself, since a
  // dialog may handle it in the focused control or in its default button.
  QWidget* const targets[] = {field(113), field(115), button(125), button(109), panel.get()};
  for (QWidget* target : targets) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      QTest::keyClick(target, key);
      EXPECT_TRUE(panel->isVisible()) << target->objectName().toStdString() << " key " << key;
    }
  }
  EXPECT_EQ(settings.tab_line_count, 26);
  EXPECT_TRUE(boxes.texts.isEmpty());
}

// Esc is the Close button: the same checks, the typed numbers taken over.
TEST_F(OptionPanelTest, EscapeClosesAsCloseDoes) {
  open();
  type_into(field(113), "27");
  // A plain QDialog rejects on Esc. Here the key runs the number checks, so 27 brings the message
  // and the panel stays open.
  QTest::keyClick(field(113), Qt::Key_Escape);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(boxes.texts, QStringList{"Tab Line Count value must be between 1 and 26."});

  type_into(field(113), "12");
  type_into(field(115), "-3");
  QTest::keyClick(field(115), Qt::Key_Escape);
  EXPECT_FALSE(panel->isVisible());
  // Accepted, and not the Rejected of a closed window: the typed 12 and -3 were stored.
  EXPECT_EQ(panel->result(), QDialog::Accepted);
  EXPECT_EQ(settings.tab_line_count, 12);
  EXPECT_EQ(settings.transpose, -3);
}

TEST_F(OptionPanelTest, TabOrderAndGroupsFollowTheTemplate) {
  open();
  const int expected[] = {109, 103, 105, 106, 108, 104, 107, 110, 113, 115, 124,
                          121, 122, 123, 132, 125, 141, 137, 138, 139, 140, 136};
  std::vector<int> order;
  QWidget* const first = button(109);
  QWidget* widget = first;
  // The focus chain is a ring that also holds widgets Tab does not stop at, such as labels, so
  // those are filtered by their focus policy. The limit of 50 ends the walk if the chain gathers
  // tab stops without coming back to the first control.
  do {
    if (widget->focusPolicy() & Qt::TabFocus) order.push_back(widget->property("control_id").toInt());
    widget = widget->nextInFocusChain();
  } while (widget != first && order.size() < 50);
  EXPECT_EQ(order, std::vector<int>(std::begin(expected), std::end(expected)));

  std::vector<int> group_starts;
  for (const QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->property("group_start").toBool()) group_starts.push_back(child->property("control_id").toInt());
  // A group runs from one start to the next in template order, so 124 opens the tuning buttons and
  // 125, the Close button, ends them.
  EXPECT_EQ(group_starts, std::vector<int>({109, 113, 124, 125}));

  QButtonGroup* tunings = button(124)->group();
  ASSERT_NE(tunings, nullptr);
  EXPECT_TRUE(tunings->exclusive());
  EXPECT_EQ(tunings->buttons().size(), 5);
  // The check boxes belong to no group, so ticking one leaves the others alone.
  EXPECT_EQ(button(109)->group(), nullptr);

  // Arrow keys move within the tuning group and choose the tuning they reach.
  panel->activateWindow();
  // setFocus() gives a control the real focus only in an active window, so the window is waited
  // for before the arrow key is sent.
  ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
  button(124)->setFocus();
  QTest::keyClick(button(124), Qt::Key_Down);
  EXPECT_TRUE(button(121)->isChecked());
  EXPECT_EQ(settings.tuning, 1);
}

TEST_F(OptionPanelTest, ControlsStandWhereTheTemplatePutsThemAndShowTheirText) {
  open();
  // Template positions are in dialog units, a quarter of the font's base width across and an
  // eighth of its base height down, so expected pixels are worked out from the panel's own font.
  const DialogUnits units = dialog_units(panel->font());
  // The fallback face must measure like an 8 point dialog font.
  EXPECT_GE(units.base_x, 5);
  EXPECT_LE(units.base_x, 8);
  EXPECT_GE(units.base_y, 11);
  EXPECT_LE(units.base_y, 16);
  // The added 2 and 4 round to the nearest pixel. With base units 6 and 13, 240 by 164 gives (1440
  // + 2) / 4 = 360 across and (2132 + 4) / 8 = 267 down.
  EXPECT_EQ(panel->size(), QSize((240 * units.base_x + 2) / 4, (164 * units.base_y + 4) / 8));
  EXPECT_EQ(field(113)->geometry(), units.to_pixels(193, 19, 32, 12));
  EXPECT_EQ(button(125)->geometry(), units.to_pixels(96, 140, 43, 14));
  EXPECT_EQ(control<QLabel>(*panel, 152)->geometry(), units.to_pixels(118, 90, 93, 8));
  EXPECT_EQ(control<QLabel>(*panel, 152)->text(), "Custom Tuning Deltas:");
  EXPECT_EQ(button(108)->text(), "Show Special Parameters");

  const auto children = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  EXPECT_EQ(children.size(), 36);
  for (qsizetype i = 0; i < children.size(); ++i) {
    const QWidget* a = children[i];
    // Position and size round separately, so controls that touch in dialog
    // units may share a pixel.
    const QRect inner = a->geometry().adjusted(0, 0, -1, -1);
    // Starting at i + 1 compares each pair once and no control with itself.
    for (qsizetype j = i + 1; j < children.size(); ++j)
      EXPECT_FALSE(inner.intersects(children[j]->geometry().adjusted(0, 0, -1, -1)))
          << a->objectName().toStdString() << " overlaps " << children[j]->objectName().toStdString();
    EXPECT_TRUE(panel->rect().contains(a->geometry())) << a->objectName().toStdString();
    // Text taller or wider than its control would be cut off, so the font height and the width
    // from text_width are held against the control's size.
    EXPECT_LE(a->fontMetrics().height(), a->height()) << a->objectName().toStdString();
    EXPECT_LE(text_width(*a), a->width()) << a->objectName().toStdString();
  }
}

TEST_F(OptionPanelTest, PaintsInTheMainWindowsColours) {
  panel = std::make_unique<OptionPanel>(nullptr, settings, Colours{0x0000FF, 0xB3DEF5}, boxes.box());
  const QPalette palette = control<QLabel>(*panel, 114)->palette();
  // Colours keep red in the lowest byte, so 0x0000FF is pure red. The background 0xB3DEF5 splits
  // into 0xF5, 0xDE and 0xB3, which are 245, 222 and 179.
  EXPECT_EQ(palette.color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(palette.color(QPalette::Window), QColor(245, 222, 179));
  EXPECT_EQ(field(113)->palette().color(QPalette::Base), QColor(245, 222, 179));
  EXPECT_EQ(panel->property("bkbrush").value<QBrush>().color(), QColor(245, 222, 179));
}

// The menu's colour pairs, text on background: the indicators of check boxes
// and radio buttons and the borders of the fields stand out in the text
// colour, also while unchecked, unselected or empty.
TEST_F(OptionPanelTest, IndicatorsAndFieldBordersShowInTheTextColour) {
  // With red in the lowest byte these are white on black, yellow on black, black on cyan and black
  // on white.
  const Colours pairs[] = {{0xFFFFFF, 0x000000}, {0x00FFFF, 0x000000}, {0x000000, 0xFFFF00}, {0x000000, 0xFFFFFF}};
  for (const Colours& colours : pairs) {
    panel = std::make_unique<OptionPanel>(nullptr, settings, colours, boxes.box());
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    const QColor text = to_qcolor(colours.foreground);
    const QStyle* style = panel->style();
    for (const int id : {109, 103}) {
      const QImage image = button(id)->grab().toImage();
      const int width = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button(id));
      // Only the strip as wide as the indicator is searched: the label beside it is drawn in the
      // same colour and would hide a missing indicator.
      EXPECT_TRUE(shows_colour(image, QRect(0, 0, width, image.height()), text))
          << "check box " << id << " on " << std::hex << colours.background;
    }
    // Button 121 is unselected, because the default tuning is 0 and checks 124.
    const QImage radio = button(121)->grab().toImage();
    const int radio_width = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button(121));
    EXPECT_TRUE(shows_colour(radio, QRect(0, 0, radio_width, radio.height()), text))
        << "radio button on " << std::hex << colours.background;
    for (const int id : {115, 141, 136}) {
      // The text colour must turn up on each of the four sides, so a frame drawn in part does not
      // pass, and the digits inside the field do not count.
      EXPECT_TRUE(frame_shows_colour(field(id)->grab().toImage(), text))
          << "field " << id << " on " << std::hex << colours.background;
    }
  }
}

}  // namespace
