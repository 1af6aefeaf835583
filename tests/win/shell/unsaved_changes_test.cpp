// Changes typed into the view are never thrown away without asking first.
#include <QTextCursor>
#include <functional>

#include "tests/win/shell/shell_fixture.h"

namespace fretwright::win::testing {
namespace {

// Starts each test with the three-track song open and nothing typed. The tests also call TearDown
// and SetUp themselves, to give each command of the table a fresh window within one test.
class UnsavedChangesTest : public ShellTest {
 protected:
  void SetUp() override {
    // A repeated SetUp would otherwise find the last round's questions, answers and quits. It
    // comes before the base class builds a window on platform_.
    platform_ = ScriptedPlatform{};
    ShellTest::SetUp();
    open(write_midi(three_track_song()));
    // Opening the song left a box and a file dialog, which the tests would count as their own.
    platform_.boxes.clear();
    platform_.file_dialogs.clear();
  }
  void type(const QString& text) {
    // A separate cursor edits the document itself, so the view's own cursor and selection stay out
    // of it.
    QTextCursor cursor(window_->edit_window()->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
  }
};

// What each command that would replace or drop the view does, and how to
// tell that it went on.
struct Command {
  const char* name;
  std::function<bool(ShellTest&, MainWindow&, ScriptedPlatform&)> run_and_went_on;
};

// Each entry sends its command and returns whether it took effect, judged by a trace that is not
// there while the question holds it back. The entries rely on the state that SetUp leaves.
const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {"track item",
       [](ShellTest&, MainWindow& w, ScriptedPlatform&) {
         w.dispatch(1001);
         return w.selected_track() == 2;
       }},
      {"All Tracks",
       [](ShellTest&, MainWindow& w, ScriptedPlatform&) {
         w.dispatch(515);
         return !w.edit_window()->toPlainText().contains("typed");
       }},
      {"Open Midifile",
       [](ShellTest&, MainWindow& w, ScriptedPlatform& p) {
         // A save dialog may also open on the way, so a new dialog isn't enough: the last one must
         // be for opening.
         const std::size_t dialogs = p.file_dialogs.size();
         w.dispatch(500);  // its dialog is cancelled
         return p.file_dialogs.size() > dialogs && !p.file_dialogs.back().save;
       }},
      {"Close Tabulature",
       [](ShellTest&, MainWindow& w, ScriptedPlatform&) {
         w.dispatch(535);
         return !w.tab_buffer().exists();
       }},
      {"Quit",
       [](ShellTest&, MainWindow& w, ScriptedPlatform& p) {
         w.dispatch(504);
         return !p.quits.empty();
       }},
      {"closing the window", [](ShellTest&, MainWindow& w, ScriptedPlatform&) { return w.close(); }},
  };
  return table;
}

TEST_F(UnsavedChangesTest, NothingIsAskedWithoutChanges) {
  type("typed");
  QCoreApplication::processEvents();
  window_->edit_window()->undo();
  for (const Command& command : commands()) {
    SCOPED_TRACE(command.name);
    // The previous command may have closed the tabulature or the window, so the next one needs a
    // new start.
    TearDown();
    SetUp();
    EXPECT_TRUE(command.run_and_went_on(*this, *window_, platform_));
    EXPECT_TRUE(platform_.save_questions.empty());
  }
}

// Each command runs twice in the same window: cancelled, it must leave the text alone; discarded,
// it must go on.
TEST_F(UnsavedChangesTest, CancelKeepsTheChangesAndDiscardDropsThem) {
  for (const Command& command : commands()) {
    SCOPED_TRACE(command.name);
    TearDown();
    SetUp();
    type("\ntyped");
    platform_.save_answers = {SaveChoice::cancel};
    EXPECT_FALSE(command.run_and_went_on(*this, *window_, platform_));
    EXPECT_TRUE(view_text().endsWith("\ntyped"));
    ASSERT_EQ(platform_.save_questions.size(), 1u);
    EXPECT_EQ(platform_.save_questions[0].text, "The tabulature has been changed.  Save the changes?");
    EXPECT_EQ(platform_.save_questions[0].owner, window_.get());
    // Cancel stops the command before any dialog, so not even Open Midifile gets to its own.
    EXPECT_TRUE(platform_.file_dialogs.empty());

    platform_.save_answers = {SaveChoice::discard};
    EXPECT_TRUE(command.run_and_went_on(*this, *window_, platform_));
    // One question for each run; discarding doesn't ask twice.
    EXPECT_EQ(platform_.save_questions.size(), 2u);
  }
}

// Three tries in one window: the save dialog is cancelled, the write fails, the write succeeds.
// Only the last lets the command go on, and the text must survive the first two to be written by
// the third.
TEST_F(UnsavedChangesTest, SaveWritesFirstAndGoesOnOnlyWhenWritten) {
  for (const Command& command : commands()) {
    SCOPED_TRACE(command.name);
    TearDown();
    SetUp();
    type("\ntyped");
    const std::string out = (folder_ / "kept.tab").string();

    platform_.save_answers = {SaveChoice::save};  // the save dialog is cancelled
    EXPECT_FALSE(command.run_and_went_on(*this, *window_, platform_));
    platform_.save_answers = {SaveChoice::save};
    platform_.file_answers = {"/dev/full"};
    EXPECT_FALSE(command.run_and_went_on(*this, *window_, platform_));
    EXPECT_TRUE(view_text().endsWith("\ntyped"));

    platform_.save_answers = {SaveChoice::save};
    platform_.file_answers = {QString::fromStdString(out)};
    EXPECT_TRUE(command.run_and_went_on(*this, *window_, platform_));
    // The view holds the line break as a single LF; the saved file has it as CR LF.
    EXPECT_TRUE(read_file(out).ends_with("\r\ntyped"));
  }
}

TEST_F(UnsavedChangesTest, SavingMakesTheViewUnchanged) {
  type("\ntyped");
  platform_.file_answers = {QString::fromStdString((folder_ / "once.tab").string())};
  run(513);
  // Leaves the typed text for track 2. No question comes, because the save before it counted as
  // keeping the changes.
  run(1001);
  EXPECT_TRUE(platform_.save_questions.empty());
  EXPECT_EQ(window_->selected_track(), 2);
}

}  // namespace
}  // namespace fretwright::win::testing
