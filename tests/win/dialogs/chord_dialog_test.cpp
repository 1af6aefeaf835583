/*
 * Drives ChordDialog as a user would, typing a chord name, pressing buttons or keys and reading
 * the diagram field. Widgets are fetched by numeric id, and a recorder stands in for the message
 * boxes, keeping each text and owner so that a refusal can be checked without a box blocking the
 * run. A lookup empties the name field whether or not the chord is known, but only a known chord
 * replaces the diagram.
 */
#include "win/dialogs/chord_dialog.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

#include "tests/win/dialogs/dialog_test_support.h"
#include "tests/win/dialogs/stop_box_recorder.h"

using namespace fretwright::win;

namespace {

// The fixed pitch keeps the columns of the diagram aligned. The dialog is built with this font and
// later compared against a second call, so both calls must give equal fonts.
QFont medium_font() {
  QFont font(QFontDatabase::hasFamily("Courier New") ? "Courier New" : "Liberation Mono");
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(14);
  return font;
}

// googletest builds a new fixture for each test, so the recorder starts empty. It is declared
// before the dialog because the dialog is constructed from boxes.box(); members are destroyed in
// reverse order, so the dialog also goes first.
class ChordDialogTest : public ::testing::Test {
 protected:
  StopBoxRecorder boxes;
  std::unique_ptr<ChordDialog> dialog = std::make_unique<ChordDialog>(nullptr, medium_font(), Colours{}, boxes.box());

  void SetUp() override { dialog->show(); }
  QLineEdit* name() const { return control<QLineEdit>(*dialog, 131); }
  QPlainTextEdit* diagram() const { return control<QPlainTextEdit>(*dialog, 133); }
  // Button 135 starts the lookup. Any refusal ends up in boxes.texts.
  void display(const QString& typed) {
    type_into(name(), typed);
    QTest::mouseClick(control<QPushButton>(*dialog, 135), Qt::LeftButton);
  }
  QStringList diagram_lines() const { return diagram()->toPlainText().split('\n'); }
};

// One row per string, the highest first, with the open or muted mark in front of the bar. In the
// first row the X stands under the 3 of the heading "  123456", so the high E string is held at
// fret 3; the last row mutes the low E string.
const QStringList am7_rows = {" |--X---", " |X-----", " |-X----", " |-X----", "o|------", "x|------"};

TEST_F(ChordDialogTest, OpensEmptyWithTheFocusOnTheName) {
  EXPECT_EQ(dialog->windowTitle(), "Display Chord");
  EXPECT_TRUE(name()->text().isEmpty());
  EXPECT_TRUE(diagram()->toPlainText().isEmpty());
  EXPECT_TRUE(diagram()->isReadOnly());
  EXPECT_EQ(diagram()->font(), medium_font());
  EXPECT_EQ(dialog->focusWidget(), name());
}

TEST_F(ChordDialogTest, AKnownChordShowsItsDiagramAsLines) {
  display("Am7");
  EXPECT_TRUE(boxes.texts.isEmpty());
  EXPECT_TRUE(name()->text().isEmpty());
  const QStringList lines = diagram_lines();
  ASSERT_GE(lines.size(), 10);
  EXPECT_TRUE(lines[0].startsWith("Crd: ") && lines[0].contains("Am7")) << lines[0].toStdString();
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "  123456");
  EXPECT_EQ(lines.mid(3, 6), am7_rows);
  EXPECT_FALSE(diagram()->toPlainText().contains('\r'));
}

TEST_F(ChordDialogTest, AFlatIsLookedUpAsTheEqualSharp) {
  // The minus sign stands for a flat here, so B flat comes out under its sharp name, A#.
  display("B-");
  EXPECT_TRUE(boxes.texts.isEmpty());
  EXPECT_EQ(diagram_lines().value(0), "Crd:  A#");
}

TEST_F(ChordDialogTest, AnUnknownNameEmptiesTheFieldAndKeepsTheLastDiagram) {
  display("Am7");
  const QString shown = diagram()->toPlainText();
  display("H");
  EXPECT_EQ(boxes.texts, QStringList{"Unknown CHORD name."});
  // Comparing the whole list also proves that exactly one box appeared, with the dialog as its
  // owner.
  EXPECT_EQ(boxes.owners, std::vector<QWidget*>{dialog.get()});
  EXPECT_TRUE(name()->text().isEmpty());
  EXPECT_EQ(diagram()->toPlainText(), shown);
}

TEST_F(ChordDialogTest, AnEmptyNameIsRefusedBeforeTheLookup) {
  display("Am7");
  const QString shown = diagram()->toPlainText();
  display("");
  EXPECT_EQ(boxes.texts, QStringList{"Did you enter a CHORD ?"});
  EXPECT_EQ(boxes.owners, std::vector<QWidget*>{dialog.get()});
  EXPECT_EQ(diagram()->toPlainText(), shown);
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ChordDialogTest, EnterLooksUpAndEscapeCloses) {
  // Qt gives the main Return key and the keypad's Enter key different codes, so each is tried.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    type_into(name(), "Am7");
    QTest::keyClick(name(), key);
    EXPECT_TRUE(name()->text().isEmpty());
    EXPECT_TRUE(diagram()->toPlainText().contains(am7_rows.join('\n')));
    // Without this the second round could pass on the diagram left by the first.
    diagram()->clear();
  }
  // From the diagram field too, and an empty name gets Display's box.
  QTest::keyClick(diagram(), Qt::Key_Return);
  EXPECT_EQ(boxes.texts, QStringList{"Did you enter a CHORD ?"});
  EXPECT_TRUE(dialog->isVisible());

  type_into(name(), "C");
  QTest::keyClick(name(), Qt::Key_Escape);
  EXPECT_FALSE(dialog->isVisible());
  // Escape ends the dialog as accepted, where a plain QDialog would report Rejected.
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(boxes.texts.size(), 1);
}

TEST_F(ChordDialogTest, CloseAndTheFrameBothEndTheDialog) {
  QTest::mouseClick(control<QPushButton>(*dialog, 134), Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  // Shown again so that close(), the path taken by the window frame's own button, starts from a
  // visible dialog.
  dialog->show();
  dialog->close();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(ChordDialogTest, TheNameFieldTakesOnlyWhatItsWidthShows) {
  // Eight times "C#m7" makes 32 characters. The field must stop short of that, yet hold at least
  // one full name of four.
  QTest::keyClicks(name(), "C#m7C#m7C#m7C#m7C#m7C#m7C#m7C#m7");
  const QString kept = name()->text();
  EXPECT_GE(kept.size(), 4);
  EXPECT_LT(kept.size(), 32);
  EXPECT_LE(name()->fontMetrics().horizontalAdvance(kept), name()->width());
}

// The emptied name field keeps a visible border on a dark background, and so
// does the diagram field.
TEST_F(ChordDialogTest, FieldBordersShowInTheTextColourOnAnyBackground) {
  for (const Colours& colours :
       {Colours{0xFFFFFF, 0x000000}, Colours{0x00FFFF, 0x000000}, Colours{0x000000, 0xB3DEF5}}) {
    // Replaces the dialog that SetUp showed, so the new one must be shown and exposed before its
    // fields are grabbed as images.
    dialog = std::make_unique<ChordDialog>(nullptr, medium_font(), colours, boxes.box());
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    display("Am7");
    const QColor text = to_qcolor(colours.foreground);
    EXPECT_TRUE(name()->text().isEmpty());
    EXPECT_TRUE(frame_shows_colour(name()->grab().toImage(), text)) << std::hex << colours.background;
    EXPECT_TRUE(frame_shows_colour(diagram()->grab().toImage(), text)) << std::hex << colours.background;
  }
}

}  // namespace
