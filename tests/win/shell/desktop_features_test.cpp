// Opening as a desktop program does: at start, by a drop and from the list
// of recent files; and the keys people's hands expect.
#include <QDropEvent>
#include <QMimeData>
#include <QSettings>
#include <QTest>
#include <QUrl>
#include <functional>

#include "tests/win/shell/shell_fixture.h"

namespace fretwright::win::testing {
namespace {

QStringList recent_items(MainWindow& window) {
  QStringList texts;
  for (QAction* action : window.recent_menu()->actions()) texts << action->text();
  return texts;
}

// A drag of `urls` over the edit window; whether it was let in, then dropped.
bool drag_and_drop(MainWindow& window, const QList<QUrl>& urls) {
  // The events keep a pointer to this object rather than a copy, so it has to live until both have
  // been delivered.
  QMimeData data;
  data.setUrls(urls);
  QWidget* target = window.edit_window()->viewport();
  const QPoint at(20, 20);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  // A target that refuses the enter event gets no drop, as in a real drag.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  // Lets work that the drop has queued run before the caller looks at the window.
  QCoreApplication::processEvents();
  return drop.isAccepted();
}

TEST_F(ShellTest, AFileNamedAtStartOpensOnceTheLoopRuns) {
  const std::string path = write_midi(three_track_song());
  window_->open_at_start(QString::fromStdString(path));
  // The call has only queued the open, so the view is still empty until events are processed.
  EXPECT_EQ(view_text(), "");
  QCoreApplication::processEvents();
  EXPECT_TRUE(view_text().startsWith("Filename:     " + QString::fromStdString(path)));
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(platform_.boxes[0].text, "3 tracks read in.");
  // One item more than the three tracks of the file.
  EXPECT_EQ(track_items().size(), 4);
}

TEST_F(ShellTest, ADroppedMidiFileOpensAndOtherDropsAreRefused) {
  write_file(folder_ / "notes.txt", "just words");
  write_file(folder_ / "fake.mid", "not MIDI at all");
  const std::string unnamed = write_midi(three_track_song(), "song.bin");  // MThd, whatever its name
  EXPECT_FALSE(
      drag_and_drop(*window_, {QUrl::fromLocalFile(QString::fromStdString((folder_ / "notes.txt").string()))}));
  EXPECT_FALSE(drag_and_drop(*window_, {QUrl("https://example.org/song.mid")}));
  // Two files in one drag are refused, although the same file dropped alone is let in below.
  EXPECT_FALSE(drag_and_drop(*window_, {QUrl::fromLocalFile(QString::fromStdString(unnamed)),
                                        QUrl::fromLocalFile(QString::fromStdString(unnamed))}));
  // Refusals are silent: no box is shown and the view stays as it was.
  EXPECT_TRUE(platform_.boxes.empty());
  EXPECT_EQ(view_text(), "");

  ASSERT_TRUE(drag_and_drop(*window_, {QUrl::fromLocalFile(QString::fromStdString(unnamed))}));
  EXPECT_TRUE(view_text().contains("Name: Lead Guitar."));
  EXPECT_EQ(window_->midi_file_name(), unnamed);

  // A file named as MIDI is let in; the run says what is wrong with it.
  ASSERT_TRUE(drag_and_drop(*window_, {QUrl::fromLocalFile(QString::fromStdString((folder_ / "fake.mid").string()))}));
  EXPECT_EQ(platform_.boxes.back().text, "Can't read MIDI header.");
  // The failed open leaves the name of the file opened before it in place.
  EXPECT_EQ(window_->midi_file_name(), unnamed);
}

TEST_F(ShellTest, RecentFilesListTheLastOpenedNewestFirstAndLastBetweenRuns) {
  EXPECT_TRUE(recent_items(*window_).isEmpty());
  EXPECT_FALSE(window_->recent_menu()->isEnabled());
  const std::string first = write_midi(three_track_song(), "first.mid");
  const std::string second = write_midi(three_track_song(), "R&B.mid");
  open(first);
  open(second);
  open(first);
  open((folder_ / "missing.mid").string());  // a failed open is not listed
  // Opening first.mid again moved it to the front instead of listing it twice. The ampersand of
  // R&B.mid is doubled because a single one in a menu text marks the shortcut letter.
  EXPECT_EQ(recent_items(*window_), (QStringList{"&1 first.mid", "&2 R&&B.mid"}));
  EXPECT_EQ(window_->recent_menu()->actions()[1]->statusTip(), QString::fromStdString(second));

  // 611 opens the second entry, which then moves to the front and swaps the two.
  run(611);
  EXPECT_EQ(window_->midi_file_name(), second);
  EXPECT_EQ(recent_items(*window_), (QStringList{"&1 R&&B.mid", "&2 first.mid"}));

  ScriptedPlatform next_platform;
  // The first window is still alive here, so the list must have been stored as files were opened
  // and not when the window closes.
  MainWindow next_run(next_platform);
  EXPECT_EQ(recent_items(next_run), (QStringList{"&1 R&&B.mid", "&2 first.mid"}));

  // Twelve files go into a list that holds eight, leaving song11 down to song4. Command 617 opens
  // the eighth entry, and 11 - 7 gives song4.
  for (int i = 0; i < 12; ++i) open(write_midi(three_track_song(), "song" + std::to_string(i) + ".mid"));
  EXPECT_EQ(recent_items(*window_).size(), 8);
  EXPECT_EQ(recent_items(*window_).front(), "&1 song11.mid");
  run(617);
  EXPECT_EQ(window_->midi_file_name(), (folder_ / "song4.mid").string());
}

TEST_F(ShellTest, KeysReachTheirCommandsFromTheEditWindow) {
  window_->show();
  window_->activateWindow();
  // Qt matches these shortcuts in the active window, so keys sent earlier could miss their
  // commands.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QWidget* edit = window_->edit_window();
  edit->setFocus();
  struct Case {
    const char* name;
    QKeyCombination key;
    std::function<bool()> reached;
  };
  // The cases share one platform and depend on their order. Ctrl+S leaves a box behind, so Ctrl+P
  // counts as reached by a box only when there is more than one.
  const std::vector<Case> cases = {
      {"Ctrl+O", Qt::CTRL | Qt::Key_O,
       [&] { return platform_.file_dialogs.size() == 1 && platform_.file_dialogs[0].setup.title == "Load Midifile"; }},
      {"Ctrl+S", Qt::CTRL | Qt::Key_S,
       [&] { return !platform_.boxes.empty() && platform_.boxes.back().text == "No tabulature to write out."; }},
      {"Ctrl+P", Qt::CTRL | Qt::Key_P, [&] { return !printer_->dialog_calls.empty() || platform_.boxes.size() > 1; }},
      {"F1", QKeyCombination(Qt::Key_F1), [&] { return platform_.help.size() == 1; }},
      {"Ctrl+Q", Qt::CTRL | Qt::Key_Q, [&] { return platform_.quits.size() == 1; }},
  };
  for (const Case& c : cases) {
    QTest::keyClick(edit, c.key.key(), c.key.keyboardModifiers());
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.reached()) << c.name;
  }
  EXPECT_EQ(view_text(), "");  // none of them typed into the view
}

}  // namespace
}  // namespace fretwright::win::testing
