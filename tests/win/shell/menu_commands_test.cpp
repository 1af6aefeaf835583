// The menu "TABMENU" and the commands other than Open Midifile and the track views.
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QMenuBar>
#include <QTextCursor>
#include <map>
#include <tuple>

#include "tests/win/shell/shell_fixture.h"
#include "win/dialogs/chord_dialog.h"
#include "win/dialogs/option_panel.h"

namespace fretwright::win::testing {
namespace {

QColor colour(int r, int g, int b) { return QColor(r, g, b); }

// (menu path, item) -> command, walked through the whole menu bar.
void collect(QMenu* menu, const QString& path, std::map<QString, int>& items) {
  // Descends into submenus and joins their titles with slashes, giving paths such as
  // "Co&lors/&Foreground/&Black". A submenu without items adds no entry. An item without a number
  // would be entered as 0 and show up in the comparison.
  for (QAction* action : menu->actions()) {
    if (action->menu() != nullptr) {
      collect(action->menu(), path + action->text() + "/", items);
    } else {
      items[path + action->text()] = action->data().toInt();
    }
  }
}

TEST_F(ShellTest, StartsWithTheMenuBarTitleFontAndColours) {
  EXPECT_EQ(window_->windowTitle(), "FRETWRIGHT for Windows v2.1");
  EXPECT_EQ(window_->windowIcon().pixmap(32, 32).size(), QSize(32, 32));
  QStringList menus;
  for (QAction* action : window_->menuBar()->actions()) menus << action->text();
  // A list keeps its order, so the order of the menus is checked here. The map below is sorted by
  // path and says nothing about the order of items within a menu.
  EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Tracks", "&Display", "&Options", "&Chords", "Co&lors", "&Help"}));

  std::map<QString, int> items;
  for (QAction* action : window_->menuBar()->actions()) collect(action->menu(), action->text() + "/", items);
  const std::map<QString, int> expected = {
      {"&File/&Open Midifile", 500},
      {"&File/&Save Tabulature", 513},
      {"&File/&Export…", 600},
      {"&File/&View Exported Page", 601},
      {"&File/&Close Tabulature", 535},
      {"&File/Print &All Tab", 501},
      {"&File/Print &Track Tab", 502},
      {"&File/&Print Setup", 514},
      {"&File/Play &Midifile", 533},
      {"&File/Stop Mi&difile", 534},
      {"&File/&Quit", 504},
      {"&Edit/&Undo", 512},
      {"&Edit/&Copy", 503},
      {"&Edit/&Paste", 508},
      {"&Edit/Cu&t", 509},
      {"&Edit/&Select All", 510},
      {"&Edit/Clear &Buffer", 511},
      {"&Tracks/&All Tracks", 515},
      {"&Display/&Small", 516},
      {"&Display/&Medium", 517},
      {"&Display/&Huge", 518},
      {"&Options/&Option Panel", 505},
      {"&Options/&Load Options", 507},
      {"&Options/&Save Options", 506},
      {"&Chords/&Display Chord", 519},
      {"Co&lors/&Foreground/&Black", 520},
      {"Co&lors/&Foreground/&White", 521},
      {"Co&lors/&Foreground/&Cyan", 522},
      {"Co&lors/&Foreground/W&heat", 523},
      {"Co&lors/&Foreground/&Yellow", 524},
      {"Co&lors/&Background/&Black", 525},
      {"Co&lors/&Background/&White", 526},
      {"Co&lors/&Background/&Cyan", 527},
      {"Co&lors/&Background/W&heat", 528},
      {"Co&lors/&Background/&Yellow", 529},
      {"Co&lors/&Invert", 530},
      {"&Help/&FRETWRIGHT", 531},
  };
  // Comparing whole maps catches an extra item as well as a missing or renumbered one. A new menu
  // command has to be added to the table above.
  EXPECT_EQ(items, expected);

  QPlainTextEdit* edit = window_->edit_window();
  EXPECT_EQ(edit->toPlainText(), "");
  EXPECT_FALSE(edit->isReadOnly());
  EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(edit->font().pixelSize(), 14);
  EXPECT_TRUE(QFontInfo(edit->font()).fixedPitch());
  EXPECT_EQ(edit->palette().color(QPalette::Text), colour(0, 0, 0));
  EXPECT_EQ(edit->palette().color(QPalette::Base), colour(255, 255, 255));
  // Focus given to the window goes on to the edit window, so typing works without a click.
  EXPECT_EQ(window_->focusProxy(), edit);
}

TEST_F(ShellTest, TheWindowOpensWideEnoughForOneDefaultTabLine) {
  window_->show();
  QCoreApplication::processEvents();
  QPlainTextEdit* edit = window_->edit_window();
  const int line = QFontMetrics(edit->font()).horizontalAdvance(QString(100, '-'));
  // The document margin lies on both sides of the text, hence twice. What remains must hold 100
  // dashes in the edit window's font.
  EXPECT_GE(edit->viewport()->width() - 2 * static_cast<int>(edit->document()->documentMargin()), line);
}

TEST_F(ShellTest, TheEditWindowFillsTheClientAreaAtAnySize) {
  window_->show();
  for (QSize size : {QSize(660, 480), QSize(300, 200), QSize(1000, 700)}) {
    window_->resize(size);
    QCoreApplication::processEvents();
    // Only the height of the menu bar is taken off, so nothing else may take up room beside the
    // edit window.
    const QRect client = window_->rect().adjusted(0, window_->menuBar()->height(), 0, 0);
    EXPECT_EQ(window_->edit_window()->geometry(), client);
  }
}

TEST_F(ShellTest, MenuItemsDispatchTheirNumbers) {
  for (QAction* action : window_->menuBar()->actions()[0]->menu()->actions()) {
    // Triggers the real action instead of calling run(), which tests the connection from the menu
    // item to its command number.
    if (action->data().toInt() == 500) action->trigger();  // the dialog is cancelled
  }
  ASSERT_EQ(platform_.file_dialogs.size(), 1u);
  EXPECT_EQ(platform_.file_dialogs[0].setup.title, "Load Midifile");
}

TEST_F(ShellTest, UnknownCommandsAreIgnored) {
  // The numbers include near misses: 499 is just below the first command, 532 lies in the gap
  // between 531 and 533, and 536 follows 535.
  for (int number : {0, 499, 532, 536, 999, 2000, 5000}) run(number);
  EXPECT_TRUE(platform_.boxes.empty());
  EXPECT_TRUE(platform_.file_dialogs.empty());
  EXPECT_TRUE(platform_.quits.empty());
}

TEST_F(ShellTest, SaveTabulatureWritesTheEditedTextWithCrLf) {
  open(write_midi(three_track_song()));
  QPlainTextEdit* edit = window_->edit_window();
  // This cursor belongs to the document, not to the widget, so inserting through it changes the
  // text while the user's own cursor is a separate one.
  QTextCursor cursor(edit->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText("\ntyped by hand");
  const std::string out = (folder_ / "song.tab").string();
  platform_.file_answers.push_back(QString::fromStdString(out));
  run(513);

  const RecordedFileDialog& dialog = platform_.file_dialogs.back();
  EXPECT_TRUE(dialog.save);
  EXPECT_EQ(dialog.owner, window_.get());
  EXPECT_EQ(dialog.setup.title, "Save Tabulature");
  EXPECT_EQ(dialog.setup.filter_description, "TAB");
  EXPECT_EQ(dialog.setup.filter_pattern, "*.tab");
  EXPECT_EQ(dialog.setup.folder, QString::fromStdString(folder_.string()));
  EXPECT_EQ(dialog.setup.suggested_name, "song.tab");

  std::string expected = edit->toPlainText().toStdString();
  // Puts a CR before each LF. After the insertion the LF stands at at + 1, so the search goes on
  // from at + 2; a smaller step would find the same LF again and not end.
  for (std::size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; at += 2) expected.insert(at, "\r");
  const std::string saved = read_file(out);
  EXPECT_EQ(saved, expected);
  EXPECT_TRUE(saved.starts_with("Filename:     "));
  EXPECT_TRUE(saved.ends_with("\r\ntyped by hand"));

  // The run wrote plain ASCII, which is UTF-8: typed text is saved as UTF-8.
  cursor.insertText(QString::fromUtf8("\n\u00e9t\u00e9 \u266a"));
  platform_.file_answers.push_back(QString::fromStdString(out));
  run(513);
  // The bytes are spelt out: each U+00E9 becomes C3 A9 and U+266A becomes E2 99 AA, with the new
  // line break saved as CR LF.
  EXPECT_TRUE(read_file(out).ends_with("typed by hand\r\n\xC3\xA9t\xC3\xA9 \xE2\x99\xAA"));
  // The one box is the message from loading the file.
  EXPECT_EQ(platform_.boxes.size(), 1u);  // nothing shown on success
}

TEST_F(ShellTest, SavedTextKeepsTypingPastTheSizeOfTheLastLoad) {
  open(write_midi(three_track_song()));
  const std::uint32_t size = window_->tab_buffer().size();
  // The text is made 100 characters longer than the loaded tabulature. A save that took its length
  // from the buffer of the last load would cut it off.
  window_->edit_window()->setPlainText(QString(static_cast<int>(size) + 100, 'x'));
  const std::string out = (folder_ / "long.tab").string();
  platform_.file_answers.push_back(QString::fromStdString(out));
  run(513);
  EXPECT_EQ(read_file(out), std::string(size + 100, 'x'));
}

TEST_F(ShellTest, SaveTabulatureRefusals) {
  run(513);  // no tabulature: no dialog
  EXPECT_TRUE(platform_.file_dialogs.empty());
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(platform_.boxes[0].text, "No tabulature to write out.");
  EXPECT_EQ(platform_.boxes[0].owner, window_.get());

  open(write_midi(three_track_song()));
  platform_.boxes.clear();
  // No answer is queued, so the save dialog counts as cancelled, which is not an error and shows
  // no box.
  run(513);  // cancelled
  EXPECT_TRUE(platform_.boxes.empty());
  // The folders in this path do not exist, so the file cannot be created and the open fails.
  platform_.file_answers.push_back(QString::fromStdString((folder_ / "no/such/folder/x.tab").string()));
  run(513);
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(platform_.boxes[0].text, "Can't open tabulature file for write.");
  EXPECT_EQ(platform_.boxes[0].caption, "");
}

TEST_F(ShellTest, CloseTabulatureRemovesTheFileAndEmptiesTheView) {
  open(write_midi(three_track_song()));
  // Kept for comparison, because closing empties the view and leaves its text on the clipboard.
  const QString shown = view_text();
  ASSERT_TRUE(temporary_file_exists());
  run(535);

  EXPECT_FALSE(temporary_file_exists());
  EXPECT_FALSE(window_->tab_buffer().exists());
  EXPECT_EQ(view_text(), "");
  EXPECT_EQ(QApplication::clipboard()->text(), shown);
  EXPECT_EQ(window_->midi_file_name(), "");
  EXPECT_EQ(track_items().size(), 4);  // the track items stay

  // Four commands give three boxes, since stopping shows none. The single "close fretz" comes from
  // that stop: play is refused before it sends a command.
  platform_.boxes.clear();
  run(513);
  run(515);
  run(533);
  run(534);
  QStringList texts;
  for (const RecordedBox& box : platform_.boxes) texts << box.text;
  EXPECT_EQ(texts, (QStringList{"No tabulature to write out.", "Open a MIDI file first.", "No Midifile to play."}));
  EXPECT_EQ(mci_->commands, std::vector<std::string>{"close fretz"});
}

TEST_F(ShellTest, QuitRemovesTheFileAndPostsTheQuit) {
  open(write_midi(three_track_song()));
  const QString shown = view_text();
  run(504);
  EXPECT_FALSE(temporary_file_exists());
  EXPECT_FALSE(window_->tab_buffer().exists());
  // One quit with exit code 0 is posted.
  EXPECT_EQ(platform_.quits, std::vector<int>{0});
  EXPECT_EQ(view_text(), shown);  // the window is not destroyed first
  run(504);                       // no file left: no message
  // The count is still the one box from loading, so neither quit added another.
  EXPECT_EQ(platform_.boxes.size(), 1u);
}

TEST_F(ShellTest, DestroyingTheWindowRemovesTheFile) {
  open(write_midi(three_track_song()));
  ASSERT_TRUE(temporary_file_exists());
  // The path is taken while the window still exists, for use after it is gone.
  const std::filesystem::path file = temporary_file_path();
  window_.reset();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(file.parent_path()));  // the private folder goes too
}

TEST_F(ShellTest, ClearBufferEmptiesTheViewButKeepsTheTabulature) {
  open(write_midi(three_track_song()));
  const QString shown = view_text();
  // Dispatched directly, with the events processed as a separate step, so that the state in
  // between can be checked.
  window_->dispatch(511);
  EXPECT_EQ(view_text(), shown);  // posted: nothing happens before the command returns
  QCoreApplication::processEvents();
  EXPECT_EQ(view_text(), "");
  EXPECT_EQ(QApplication::clipboard()->text(), shown);
  EXPECT_TRUE(window_->tab_buffer().exists());
  // Showing the tracks again would replace the changed view, so the window first asks about
  // saving. The answer has to be waiting before the command runs.
  platform_.save_answers.push_back(SaveChoice::discard);  // emptying it is a change
  run(515);
  // The view is filled again from the tabulature, which emptying the view did not touch.
  EXPECT_EQ(view_text(), shown);
  EXPECT_EQ(platform_.save_questions.size(), 1u);
}

TEST_F(ShellTest, EditCommandsWorkThroughTheClipboard) {
  QPlainTextEdit* edit = window_->edit_window();
  edit->setPlainText("alpha beta");
  run(510);  // Select All
  EXPECT_EQ(edit->textCursor().selectedText(), "alpha beta");
  run(503);  // Copy
  EXPECT_EQ(QApplication::clipboard()->text(), "alpha beta");

  QTextCursor cursor = edit->textCursor();
  cursor.setPosition(0);
  // Moving from 0 to 5 with the anchor kept selects "alpha" and leaves the space before "beta" in
  // place.
  cursor.setPosition(5, QTextCursor::KeepAnchor);
  edit->setTextCursor(cursor);
  run(509);  // Cut, with the undo buffer emptied first
  EXPECT_EQ(edit->toPlainText(), " beta");
  EXPECT_EQ(QApplication::clipboard()->text(), "alpha");

  cursor = edit->textCursor();
  // Paste inserts at the cursor, so with the cursor at the end " beta" becomes " betaalpha".
  cursor.movePosition(QTextCursor::End);
  edit->setTextCursor(cursor);
  run(508);  // Paste
  EXPECT_EQ(edit->toPlainText(), " betaalpha");
  run(512);  // Undo takes the paste back
  EXPECT_EQ(edit->toPlainText(), " beta");
}

TEST_F(ShellTest, DisplayCommandsChangeTheFont) {
  // Medium comes last because 14 is also the starting size. After 18 the command has to change the
  // font for the check to pass.
  for (auto [number, height] : {std::pair{516, 10}, {518, 18}, {517, 14}}) {
    run(number);
    EXPECT_EQ(window_->edit_window()->font().pixelSize(), height) << number;
    EXPECT_TRUE(QFontInfo(window_->edit_window()->font()).fixedPitch());
  }
}

TEST_F(ShellTest, ColourCommands) {
  struct Step {
    int number;
    std::uint32_t foreground;
    std::uint32_t background;
  };
  // The steps build on each other, so each row states both colours after its command: choosing a
  // foreground keeps the background, and the reverse. Invert turns yellow on black into black on
  // yellow. The first row's white background is the one the window starts with.
  const std::vector<Step> steps = {
      {524, 0x0000FFFF, 0x00FFFFFF},  // Foreground Yellow
      {525, 0x0000FFFF, 0x00000000},  // Background Black
      {530, 0x00000000, 0x0000FFFF},  // Invert
      {522, 0x00FFFF00, 0x0000FFFF},  // Foreground Cyan
      {528, 0x00FFFF00, 0x00B3DEF5},  // Background Wheat
      {521, 0x00FFFFFF, 0x00B3DEF5},  // Foreground White
      {526, 0x00FFFFFF, 0x00FFFFFF},  // Background White
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.number);
    run(step.number);
    EXPECT_EQ(window_->colours().foreground, step.foreground);
    EXPECT_EQ(window_->colours().background, step.background);
    const QPalette palette = window_->edit_window()->palette();
    EXPECT_EQ(palette.color(QPalette::Text), to_qcolor(step.foreground));
    EXPECT_EQ(palette.color(QPalette::Base), to_qcolor(step.background));
    // The brush kept as a window property has to change together with the palette of the edit
    // window.
    EXPECT_EQ(window_->property("bkbrush").value<QBrush>().color(), to_qcolor(step.background));
  }
  // The lowest byte is red and the third is blue: F5, DE and B3 in 0x00B3DEF5 are red 245, green
  // 222 and blue 179.
  EXPECT_EQ(to_qcolor(0x00B3DEF5), colour(245, 222, 179));
}

TEST_F(ShellTest, PrintCommands) {
  run(502);
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(platform_.boxes[0].text, "No Track Selected.");
  EXPECT_EQ(platform_.boxes[0].caption, "Error:");
  EXPECT_EQ(platform_.boxes[0].owner, window_.get());

  run(501);  // no temporary file yet: printing reports it, owned by the edit window
  ASSERT_EQ(platform_.boxes.size(), 2u);
  EXPECT_EQ(platform_.boxes[1].text, "No TAB to Print.");
  EXPECT_EQ(platform_.boxes[1].owner, window_->edit_window());

  open(write_midi(three_track_song()));
  // Loading a file does not choose a track by itself.
  run(502);  // still no track chosen
  EXPECT_EQ(platform_.boxes.back().text, "No Track Selected.");
  // 1001 chooses the second track, as the numbers for tracks count from 1000. The box from loading
  // and the refusals are then cleared, so the check at the end covers just the prints that follow.
  run(1001);
  platform_.boxes.clear();
  run(502);
  ASSERT_EQ(printer_->jobs.size(), 1u);
  bool has_track_2 = false;
  bool has_report = false;
  for (const auto& page : printer_->jobs[0].pages) {
    for (const PrintedText& line : page) {
      // The flags collect over the lines of each page, so the heading may stand anywhere in the
      // job. Finding no "Filename:" line shows that the report at the top of the full tabulature
      // was left out.
      has_track_2 |= line.text == "Track 2:";
      has_report |= line.text.starts_with("Filename:");
    }
  }
  EXPECT_TRUE(has_track_2);
  EXPECT_FALSE(has_report);
  run(501);
  EXPECT_EQ(printer_->jobs.size(), 2u);
  run(514);
  // Six print commands have been run by now and three of them were refused with a box, which
  // leaves three calls.
  EXPECT_EQ(printer_->dialog_calls.size(), 3u);
  for (const DialogCall& call : printer_->dialog_calls) EXPECT_EQ(call.owner, window_->edit_window());
  EXPECT_TRUE(platform_.boxes.empty());
}

TEST_F(ShellTest, PlayAndStopSendTheirCommands) {
  run(533);
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(platform_.boxes[0].text, "No Midifile to play.");
  EXPECT_EQ(platform_.boxes[0].owner, window_.get());
  // Play without a file is refused before the device hears anything, not even the close that a
  // normal run starts with.
  EXPECT_TRUE(mci_->commands.empty());
  // Stop with nothing playing closes nothing and shows no box.
  run(534);
  EXPECT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(mci_->commands, std::vector<std::string>{"close fretz"});
  mci_->commands.clear();

  const std::string path = write_midi(three_track_song());
  open(path);
  run(533);
  const std::vector<std::string> play = {"close fretz", "open sequencer!\"" + path + "\" alias fretz",
                                         "set fretz tempo 100", "seek fretz to start", "play fretz from 0"};
  EXPECT_EQ(mci_->commands, play);
  // The window passed with the commands is the edit window, although the refusal above is owned by
  // the main window.
  for (void* window : mci_->windows) EXPECT_EQ(window, window_->edit_window());

  mci_->commands.clear();
  run(534);
  EXPECT_EQ(mci_->commands, std::vector<std::string>{"close fretz"});

  mci_->commands.clear();
  // Counted from 1, so the open fails after the close has gone through. Two commands are then
  // recorded and the remaining three are not sent.
  mci_->fail_at = 2;
  mci_->fail_code = 263;
  run(533);
  EXPECT_EQ(mci_->commands.size(), 2u);
  EXPECT_EQ(platform_.boxes.back().text, "Sequencer error 263.");
  EXPECT_EQ(platform_.boxes.back().owner, window_->edit_window());
}

TEST_F(ShellTest, HelpOpensTheHelpFileAtItsIndex) {
  run(531);
  ASSERT_EQ(platform_.help.size(), 1u);
  EXPECT_EQ(platform_.help[0].owner, window_->edit_window());
  EXPECT_EQ(platform_.help[0].help_file, "FRETZ.HLP");
}

TEST_F(ShellTest, ReportErrorShowsTheTextOrItsOwnWhenThereIsNone) {
  window_->report_error("Something failed.");
  // A null text is replaced by a fixed message, and that box alone gets the caption "Error:".
  window_->report_error(nullptr);
  ASSERT_EQ(platform_.boxes.size(), 2u);
  EXPECT_EQ(platform_.boxes[0].text, "Something failed.");
  EXPECT_EQ(platform_.boxes[0].caption, "");
  EXPECT_EQ(platform_.boxes[1].text, "ERROR: Invalid error string.");
  EXPECT_EQ(platform_.boxes[1].caption, "Error:");
  for (const RecordedBox& box : platform_.boxes) {
    EXPECT_EQ(box.owner, window_->edit_window());
    EXPECT_EQ(box.icon, BoxIcon::stop);
  }
}

TEST_F(ShellTest, OptionsFilesRoundTripThroughTheirDialogs) {
  // A reference into the window, so the assignments here and the reset further down change the
  // settings that the commands read and write.
  ConversionSettings& settings = window_->settings();
  settings.tab_line_count = 12;
  settings.transpose = -3;
  const QString path = QString::fromStdString((folder_ / "mine.cfg").string());

  // Without a queued answer both dialogs count as cancelled: no file is written and the settings
  // stay as they are.
  run(506);  // cancelled
  run(507);  // cancelled
  EXPECT_FALSE(std::filesystem::exists(folder_ / "mine.cfg"));
  EXPECT_EQ(settings.tab_line_count, 12);

  platform_.file_answers.push_back(path);
  run(506);
  EXPECT_EQ(std::filesystem::file_size(folder_ / "mine.cfg"), 47u);
  // Puts the defaults back, so that 12 and -3 can only come from the file loaded next.
  settings = ConversionSettings{};
  platform_.file_answers.push_back(path);
  run(507);
  EXPECT_EQ(settings.tab_line_count, 12);
  EXPECT_EQ(settings.transpose, -3);

  // Two cancelled dialogs and two answered ones, in the order of the commands.
  ASSERT_EQ(platform_.file_dialogs.size(), 4u);
  const std::vector<std::tuple<bool, QString>> expected = {
      {true, "Save Options"}, {false, "Load Options"}, {true, "Save Options"}, {false, "Load Options"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const RecordedFileDialog& dialog = platform_.file_dialogs[i];
    EXPECT_EQ(std::tuple(dialog.save, dialog.setup.title), expected[i]);
    EXPECT_EQ(dialog.setup.filter_description, "CFG");
    EXPECT_EQ(dialog.setup.filter_pattern, "*.cfg");
    EXPECT_EQ(dialog.owner, window_.get());
  }

  // The bad file has the same 47 bytes as a real one, so it has to be refused for its contents and
  // not for its length.
  write_file(folder_ / "bad.cfg", std::string(47, 'x'));
  platform_.file_answers.push_back(QString::fromStdString((folder_ / "bad.cfg").string()));
  run(507);
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(platform_.boxes[0].text, "Not a valid options file.");
  EXPECT_EQ(platform_.boxes[0].owner, window_.get());
  // A refused file leaves the settings loaded before it in place.
  EXPECT_EQ(settings.tab_line_count, 12);
}

TEST_F(ShellTest, OptionPanelAndChordDialogRunModallyOverTheWindow) {
  std::vector<QWidget*> owners;
  platform_.on_modal = [&](QDialog& dialog) {
    // Noted while the dialog is running, since it may be gone once the command has returned.
    owners.push_back(dialog.parentWidget());
    return QDialog::Rejected;
  };
  run(505);
  run(519);
  EXPECT_EQ(platform_.modal_dialogs,
            (std::vector<std::string>{"fretwright::win::OptionPanel", "fretwright::win::ChordDialog"}));
  EXPECT_EQ(owners, (std::vector<QWidget*>{window_.get(), window_.get()}));
}

TEST_F(ShellTest, SettingsFromThePanelTakeEffectAtTheNextRun) {
  // Changed before the file is opened, because the settings are read during the run.
  window_->settings().print_tab = 0;
  open(write_midi(three_track_song()));
  // One line stands for each of the three tracks, and no report comes before them.
  EXPECT_EQ(view_text(), "Skipping Track.\nSkipping Track.\nSkipping Track.");
}

}  // namespace
}  // namespace fretwright::win::testing
