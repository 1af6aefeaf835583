// The Qt platform: its boxes, file dialogs, cursor and quit, answered from a
// timer while they run modally.
#include "win/shell/qt_platform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <functional>

namespace fretwright::win {
namespace {

// Calls `answer` with the modal widget that the next call brings up.
void answer_next_modal(std::function<void(QWidget*)> answer) {
  // A zero timer fires only once an event loop runs, and the modal call starts one. So this must
  // come before the call it answers, and whatever `answer` captures by reference must live until
  // that call returns.
  QTimer::singleShot(0, [answer] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    answer(modal);
  });
}

TEST(QtPlatformTest, MessageBoxesShowTheirTextCaptionAndIcon) {
  QtPlatform platform;
  QWidget owner;
  struct Case {
    QString caption;
    BoxIcon icon;
    QString shown_caption;
    QMessageBox::Icon shown_icon;
  };
  // An empty caption is shown as "Error", any other as it is given. The icon depends on BoxIcon
  // alone: stop is critical with either caption.
  for (const Case& c : {Case{"", BoxIcon::stop, "Error", QMessageBox::Critical},
                        Case{"Note:", BoxIcon::stop, "Note:", QMessageBox::Critical},
                        Case{"Edit Buffer", BoxIcon::none, "Edit Buffer", QMessageBox::NoIcon}}) {
    // The checks sit in a callback. Without this flag a message_box() that returned without
    // showing anything would pass unnoticed.
    bool answered = false;
    answer_next_modal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), "3 tracks read in.");
      EXPECT_EQ(box->windowTitle(), c.shown_caption);
      EXPECT_EQ(box->icon(), c.shown_icon);
      EXPECT_EQ(box->parentWidget(), &owner);
      EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
      answered = true;
      // Ends the modal loop; message_box() would not return without it.
      box->accept();
    });
    platform.message_box(&owner, "3 tracks read in.", c.caption, c.icon);
    EXPECT_TRUE(answered);
  }
}

TEST(QtPlatformTest, SaveQuestionOffersSaveDiscardAndCancel) {
  QtPlatform platform;
  QWidget owner;
  struct Case {
    std::function<void(QMessageBox*)> answer;
    SaveChoice choice;
  };
  // Four ways out lead to three answers: closing the box without a button counts as cancel.
  const Case cases[] = {
      {[](QMessageBox* box) { box->button(QMessageBox::Save)->click(); }, SaveChoice::save},
      {[](QMessageBox* box) { box->button(QMessageBox::Discard)->click(); }, SaveChoice::discard},
      {[](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); }, SaveChoice::cancel},
      {[](QMessageBox* box) { box->reject(); }, SaveChoice::cancel},  // Esc or the frame
  };
  for (const Case& c : cases) {
    answer_next_modal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), "Changed.");
      EXPECT_EQ(box->windowTitle(), "Unsaved Changes");
      EXPECT_EQ(box->parentWidget(), &owner);
      EXPECT_EQ(box->standardButtons(), QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
      c.answer(box);
    });
    EXPECT_EQ(platform.ask_save_changes(&owner, "Changed."), c.choice);
  }
}

TEST(QtPlatformTest, HelpShowsTheDocumentAtItsIndex) {
  QtPlatform platform;
  QWidget owner;
  // No timer is needed, since this call returns with the viewer still open. The owner is never
  // shown, so the viewer can be visible only as a window of its own.
  platform.show_help_index(&owner, "FRETZ.HLP");
  HelpViewer* viewer = owner.findChild<HelpViewer*>();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_EQ(viewer->browser()->source().fragment(), "index");
}

TEST(QtPlatformTest, FileDialogsAreSetUpFromTheirDescription) {
  QtPlatform platform;
  // The directory and file name are left out here, and the dialog then starts in the current
  // directory.
  const FileDialogSetup setup{"Load Midifile", "MID", "*.mid *.kar", "mid"};
  answer_next_modal([](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Load Midifile");
    // Each pattern is repeated in capitals, so that SONG.MID is also listed where file names are
    // case-sensitive.
    EXPECT_EQ(dialog->nameFilters(), QStringList{"MID (*.mid *.kar *.MID *.KAR)"});
    EXPECT_EQ(dialog->directory().absolutePath(), QDir::currentPath());
    EXPECT_EQ(dialog->defaultSuffix(), "mid");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    dialog->reject();
  });
  // A rejected dialog gives no value, as opposed to an empty path.
  EXPECT_FALSE(platform.open_file_dialog(nullptr, setup).has_value());

  answer_next_modal([](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir::rootPath());
    // The proposed name is joined to the start directory: "/" and "song.tab" give "/song.tab".
    EXPECT_EQ(dialog->selectedFiles(), QStringList{"/song.tab"});
    dialog->selectFile("/tmp/chosen.tab");
    // QFileDialog::accept() is protected, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  const auto chosen = platform.save_file_dialog(nullptr, {"Save Tabulature", "TAB", "*.tab", "tab", "/", "song.tab"});
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, "/tmp/chosen.tab");
}

TEST(QtPlatformTest, WaitCursorUntilTheArrow) {
  QtPlatform platform;
  platform.set_cursor(CursorShape::wait);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Qt keeps override cursors on a stack. After this second wait a single arrow must still leave
  // no override cursor, as the last check shows.
  platform.set_cursor(CursorShape::wait);

  // A box during the wait is answered with the arrow.
  Qt::CursorShape during_box = Qt::WaitCursor;
  answer_next_modal([&](QWidget* modal) {
    during_box = QApplication::overrideCursor()->shape();
    qobject_cast<QMessageBox*>(modal)->accept();
  });
  platform.message_box(nullptr, "Can't read MIDI header.", "", BoxIcon::stop);
  EXPECT_EQ(during_box, Qt::ArrowCursor);
  // The arrow lasted only as long as the box; the wait cursor is back without another
  // set_cursor().
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

  platform.set_cursor(CursorShape::arrow);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtPlatformTest, PostedQuitEndsTheLoopWithItsCode) {
  QtPlatform platform;
  // Posted before the loop runs. QApplication::exit() called directly at this point would have no
  // effect, so the quit has to wait until exec() starts.
  platform.post_quit(3);
  EXPECT_EQ(QApplication::exec(), 3);
}

}  // namespace
}  // namespace fretwright::win
