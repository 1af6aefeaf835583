/*
 * Runs the main window, from opening a MIDI file to viewing, editing, saving, exporting, printing
 * and playing it. A menu action carries a command number; dispatch() looks it up in the table of
 * commands() and calls the member that does the work. The session converts the file and holds the
 * text, show_tab_text() puts that text into the edit window, and shown_text_ keeps a copy to tell
 * later whether it was edited. Opening, switching tracks, closing and quitting first pass
 * may_discard_changes(). Dialogs go through the platform, sound and printing through the devices
 * given to set_devices().
 */
#include "win/shell/main_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <algorithm>
#include <filesystem>
#include <new>
#include <optional>
#include <utility>

#include "win/dialogs/chord_dialog.h"
#include "win/dialogs/export_dialog.h"
#include "win/dialogs/option_panel.h"
#include "win/dialogs/options_file.h"
#include "win/printing/print_tab.h"
#include "win/printing/printer_layer.h"
#include "win/sequencer/mci.h"
#include "win/sequencer/playback.h"
#include "win/shell/display_fonts.h"
#include "win/shell/file_writer.h"
#include "win/shell/menu_commands.h"
#include "win/shell/tab_icon.h"
#include "win/shell/track_items.h"
#include "win/tab_file/tab_text.h"

namespace fretwright::win {

namespace {

// Whether `path` names the MIDI file itself (after links), which a save must never replace.
bool is_the_midi_file(const QString& path, const std::string& midi_file) {
  std::error_code error;
  // The files themselves are compared, so a link or another spelling of the path still matches.
  // For a path that does not exist yet the call sets `error` and gives false, so a new file name
  // passes.
  return !midi_file.empty() && std::filesystem::equivalent(QFile::encodeName(path).toStdString(), midi_file, error);
}

// This property holds the brush behind the text. apply_colours() paints from it, and its presence
// tells the destructor that the session is still to be closed.
constexpr char background_brush_property[] = "bkbrush";

constexpr char save_changes_question[] = "The tabulature has been changed.  Save the changes?";

// The path in the file system's encoding, as the narrow string the session and the score library
// take.
std::string local_path(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The window opens wide enough for a tab line of the default options.
constexpr int characters_across = 100;

// Decides whether an exported file can be shown by View Exported Page; "Song.HTML" counts, since
// case is ignored.
bool is_page(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == "html" || suffix == "htm";
}

}  // namespace

MainWindow::MainWindow(Platform& platform)
    : platform_(platform),
      session_([this](const char* message) { report_error(message); }),
      edit_window_(new QPlainTextEdit(this)) {
  setObjectName("FRETWRIGHT");
  setWindowTitle(QString::asprintf(main_window_title_format, program_version));
  setWindowIcon(tab_icon());
  // The second of the menu colours, the one the Background menu lists as White. It must be set
  // before apply_colours() below, which reads the brush from here.
  setProperty(background_brush_property, QBrush(to_qcolor(menu_colours[1])));
  move(50, 100);
  create_menus();

  edit_window_->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit_window_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit_window_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit_window_->setUndoRedoEnabled(true);
  setCentralWidget(edit_window_);
  setFocusProxy(edit_window_);
  // MIDI files dropped anywhere on the window open as Open Midifile would;
  // text dragged inside the edit window moves as before.
  setAcceptDrops(true);
  // Key events reach the edit window itself while drags reach its viewport, so the filter is
  // needed on both.
  edit_window_->installEventFilter(this);
  edit_window_->viewport()->installEventFilter(this);

  set_display_font(fonts_.medium);
  apply_colours();
  const int text_width = QFontMetrics(fonts_.medium).horizontalAdvance(QString(characters_across, '-'));
  const int margins = 2 * (edit_window_->frameWidth() + static_cast<int>(edit_window_->document()->documentMargin())) +
                      edit_window_->verticalScrollBar()->sizeHint().width();
  // With characters 8 pixels wide and 30 pixels of margins the window opens 830 wide; with 6
  // pixels the sum is 630 and the minimum of 660 applies.
  resize(std::max(660, text_width + margins), 480);
  edit_window_->setFocus();
}

// Closes the session while the members it works with still exist, then removes the property:
// setting an invalid QVariant deletes a dynamic property.
MainWindow::~MainWindow() {
  if (property(background_brush_property).isValid()) {
    session_.close(false);
    setProperty(background_brush_property, QVariant());
  }
}

// Takes ownership of both. Either may be null: the commands that need the missing device then
// return without using it.
void MainWindow::set_devices(std::unique_ptr<MciInterface> mci, std::unique_ptr<PrinterLayer> printer) {
  mci_ = std::move(mci);
  printer_ = std::move(printer);
}

// The number is stored twice: the lambda uses its copy to dispatch, and build_tracks_menu() reads
// the action's data to recognise old track items.
QAction* MainWindow::add_command(QMenu* menu, const QString& text, int number) {
  QAction* action = menu->addAction(text);
  action->setData(number);
  connect(action, &QAction::triggered, this, [this, number] { dispatch(number); });
  return action;
}

void MainWindow::create_menus() {
  menuBar()->setObjectName("TABMENU");
  QMenu* file = menuBar()->addMenu("&File");
  add_command(file, "&Open Midifile", command::open_midifile)->setShortcut(QKeySequence::Open);
  recent_menu_ = file->addMenu("Open &Recent");
  build_recent_menu();
  add_command(file, "&Save Tabulature", command::save_tabulature)->setShortcut(QKeySequence::Save);
  add_command(file, "&Export…", command::export_file)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  add_command(file, "&View Exported Page", command::view_exported_page);
  add_command(file, "&Close Tabulature", command::close_tabulature);
  add_command(file, "Print &All Tab", command::print_all_tab)->setShortcut(QKeySequence::Print);
  add_command(file, "Print &Track Tab", command::print_track_tab);
  add_command(file, "&Print Setup", command::print_setup);
  add_command(file, "Play &Midifile", command::play_midifile);
  add_command(file, "Stop Mi&difile", command::stop_midifile);
  add_command(file, "&Quit", command::quit)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* edit = menuBar()->addMenu("&Edit");
  add_command(edit, "&Undo", command::undo);
  add_command(edit, "&Copy", command::copy);
  add_command(edit, "&Paste", command::paste);
  add_command(edit, "Cu&t", command::cut);
  add_command(edit, "&Select All", command::select_all);
  add_command(edit, "Clear &Buffer", command::clear_buffer);

  // The menu starts with All Tracks alone. build_tracks_menu() counts on this one fixed entry when
  // it works out how many track items there are.
  tracks_menu_ = menuBar()->addMenu("&Tracks");
  add_command(tracks_menu_, "&All Tracks", command::all_tracks);

  QMenu* display = menuBar()->addMenu("&Display");
  add_command(display, "&Small", command::small_font);
  add_command(display, "&Medium", command::medium_font);
  add_command(display, "&Huge", command::huge_font);

  QMenu* options = menuBar()->addMenu("&Options");
  add_command(options, "&Option Panel", command::option_panel);
  add_command(options, "&Load Options", command::load_options);
  add_command(options, "&Save Options", command::save_options);

  QMenu* chords = menuBar()->addMenu("&Chords");
  add_command(chords, "&Display Chord", command::display_chord);

  // The order must be that of menu_colours, because the index added to the command number here is
  // the index dispatch() hands back to pick the colour.
  static const char* const colour_names[5] = {"&Black", "&White", "&Cyan", "W&heat", "&Yellow"};
  QMenu* colors = menuBar()->addMenu("Co&lors");
  QMenu* foreground = colors->addMenu("&Foreground");
  for (int i = 0; i < 5; ++i) add_command(foreground, colour_names[i], command::foreground_black + i);
  QMenu* background = colors->addMenu("&Background");
  for (int i = 0; i < 5; ++i) add_command(background, colour_names[i], command::background_black + i);
  add_command(colors, "&Invert", command::invert);

  QMenu* help = menuBar()->addMenu("&Help");
  add_command(help, "&FRETWRIGHT", command::help)->setShortcut(QKeySequence(Qt::Key_F1));

  // Collected once, after all menus are built. The items added later, for recent files and tracks,
  // have no shortcuts, so the list stays complete.
  for (QAction* action : findChildren<QAction*>()) {
    if (!action->shortcut().isEmpty()) menu_shortcuts_ << action->shortcut();
  }
}

// Rebuilt as a whole after each successful conversion. An item's position gives its command
// number, so the items and the list must be in the same order.
void MainWindow::build_recent_menu() {
  recent_menu_->clear();
  const QStringList& files = recent_files_.files();
  for (int i = 0; i < files.size(); ++i) {
    // A name's own '&' marks no mnemonic.
    QString name = QFileInfo(files[i]).fileName();
    name.replace('&', "&&");
    // The first file, song.mid, becomes "&1 song.mid", so its digit is the key that picks it. The
    // name goes in with the last arg(), so a "%1" inside it stays as it is.
    QAction* action = add_command(recent_menu_, QString("&%1 %2").arg(i + 1).arg(name), command::first_recent_file + i);
    action->setStatusTip(files[i]);
    action->setToolTip(files[i]);
  }
  recent_menu_->setEnabled(!files.isEmpty());
}

// Ctrl+E and the like are also keys of the edit window (end of line); the
// menu's shortcuts take them first.
bool MainWindow::is_menu_shortcut(const QKeyEvent& key) const {
  // Key and modifiers together make a sequence of one chord, the form in which the menu's
  // shortcuts are stored.
  const QKeySequence pressed(key.keyCombination());
  return menu_shortcuts_.contains(pressed);
}

// Returning true keeps an event from the edit window; the call at the end lets it through. Drags
// without URLs, such as text moved inside the edit window, leave the switch by a break and take
// that way.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Qt sends this event before the key press, and a widget that accepts it gets the key in
      // place of the shortcut. Ignoring it here and not passing it on leaves the key to the menu.
      if (watched == edit_window_ && is_menu_shortcut(*static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return true;
      }
      break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!drag->mimeData()->hasUrls()) break;
      // A drag of files is the window's, whether it opens them or not.
      if (dropped_midi_file(drag->mimeData()).isEmpty()) {
        drag->ignore();
      } else {
        drag->acceptProposedAction();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!drop->mimeData()->hasUrls()) break;
      // Handed to the window's own handler, so that a drop on the edit window and one beside it
      // are treated alike.
      dropEvent(drop);
      return true;
    }
    default: break;
  }
  return QMainWindow::eventFilter(watched, event);
}

// Gives the path, or an empty string when the drag is not exactly one local regular file that
// looks like MIDI. A known suffix is enough; other files are judged by their first four bytes. So
// song.kar passes by its name, song.bin only if it starts with "MThd", and two files dropped
// together are refused.
QString MainWindow::dropped_midi_file(const QMimeData* data) {
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
  const QString path = urls.front().toLocalFile();
  const QFileInfo info(path);
  if (!info.isFile()) return {};
  const QString suffix = info.suffix().toLower();
  if (suffix == "mid" || suffix == "midi" || suffix == "kar" || suffix == "smf") return path;
  QFile file(path);
  if (file.open(QIODevice::ReadOnly) && file.read(4) == "MThd") return path;
  return {};
}

// Serves the parts of the window outside the edit window, whose drags go through eventFilter().
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (dropped_midi_file(event->mimeData()).isEmpty()) {
    event->ignore();
  } else {
    event->acceptProposedAction();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString path = dropped_midi_file(event->mimeData());
  if (path.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // The drag's source waits until the drop returns; the conversion and its
  // boxes come after.
  open_at_start(path);
}

// What each command number does; `index` counts from the entry's first number.
const std::vector<MainWindow::Command>& MainWindow::commands() {
  using W = MainWindow;
  // A row answers for `count` consecutive numbers, and rows for a single command ignore the index.
  // For example, background_black + 3 sets menu_colours[3], and first_track + 0 shows track 1,
  // because tracks are numbered from 1 while the index starts at 0.
  static const std::vector<Command> table = {
      {command::open_midifile, 1, [](W& w, int) { w.open_midifile(); }},
      {command::print_all_tab, 1, [](W& w, int) { w.print_tab(0); }},
      {command::print_track_tab, 1, [](W& w, int) { w.print_selected_track(); }},
      {command::copy, 1, [](W& w, int) { w.post_edit_request(EditRequest::copy); }},
      {command::quit, 1, [](W& w, int) { w.quit(); }},
      {command::option_panel, 1, [](W& w, int) { w.show_option_panel(); }},
      {command::save_options, 1, [](W& w, int) { w.save_options(); }},
      {command::load_options, 1, [](W& w, int) { w.load_options(); }},
      {command::paste, 1, [](W& w, int) { w.edit_in_window({EditRequest::paste}); }},
      {command::cut, 1,
       [](W& w, int) {
         // Emptying the undo stack first leaves the cut as the only step that Undo can take back.
         w.edit_in_window({EditRequest::empty_undo_buffer, EditRequest::cut});
       }},
      {command::select_all, 1, [](W& w, int) { w.edit_in_window({EditRequest::select_all}); }},
      {command::clear_buffer, 1,
       [](W& w, int) {
         // A cut and not a plain deletion, so the text moves to the clipboard.
         w.edit_in_window({EditRequest::select_all, EditRequest::cut});
       }},
      {command::undo, 1, [](W& w, int) { w.edit_in_window({EditRequest::undo}); }},
      {command::save_tabulature, 1, [](W& w, int) { static_cast<void>(w.save_tabulature()); }},
      {command::print_setup, 1, [](W& w, int) { w.show_print_setup(); }},
      {command::all_tracks, 1, [](W& w, int) { w.show_all_tracks(); }},
      {command::small_font, 1, [](W& w, int) { w.set_display_font(w.fonts_.small); }},
      {command::medium_font, 1, [](W& w, int) { w.set_display_font(w.fonts_.medium); }},
      {command::huge_font, 1, [](W& w, int) { w.set_display_font(w.fonts_.huge); }},
      {command::display_chord, 1, [](W& w, int) { w.show_chord_dialog(); }},
      {command::foreground_black, 5, [](W& w, int i) { w.set_foreground(menu_colours[i]); }},
      {command::background_black, 5, [](W& w, int i) { w.set_background(menu_colours[i]); }},
      {command::invert, 1, [](W& w, int) { w.invert_colours(); }},
      {command::help, 1, [](W& w, int) { w.platform_.show_help_index(w.edit_window_, help_file_name); }},
      {command::play_midifile, 1, [](W& w, int) { w.play_midifile(); }},
      {command::stop_midifile, 1, [](W& w, int) { w.stop_midifile(); }},
      {command::close_tabulature, 1, [](W& w, int) { w.close_tabulature(); }},
      {command::export_file, 1, [](W& w, int) { w.export_midifile(); }},
      {command::view_exported_page, 1, [](W& w, int) { w.view_exported_page(); }},
      {command::first_recent_file, recent_files_kept, [](W& w, int i) { w.open_recent_file(i); }},
      {command::first_track, command::track_limit - command::first_track, [](W& w, int i) { w.show_track(i + 1); }},
  };
  return table;
}

// The first row whose range holds the number runs, and a number in no row does nothing. For a row
// with first 40 and count 5, the numbers 40 to 44 match and 43 runs with index 3.
void MainWindow::dispatch(int number) {
  for (const Command& entry : commands()) {
    if (number >= entry.first && number - entry.first < entry.count) {
      entry.run(*this, number - entry.first);
      return;
    }
  }
}

// Print All Tab passes 0 to print_tab(), so this command insists on a selected track above 0;
// otherwise it would print everything.
void MainWindow::print_selected_track() {
  if (session_.selected_track() > 0) {
    print_tab(session_.selected_track());
  } else {
    show_box(this, "No Track Selected.", "Error:");
  }
}

void MainWindow::show_option_panel() {
  OptionPanel panel(this, session_.settings(), colours_, stop_box());
  platform_.run_modal(panel);
}

void MainWindow::show_chord_dialog() {
  ChordDialog dialog(this, fonts_.medium, colours_, stop_box());
  platform_.run_modal(dialog);
}

void MainWindow::show_print_setup() {
  if (printer_) print_setup(*printer_, print_ui());
}

void MainWindow::open_recent_file(int index) {
  // The command table accepts recent_files_kept numbers however short the list is, so the index is
  // checked here.
  if (index < recent_files_.files().size()) open_midi_file(recent_files_.files()[index]);
}

// The session's way of reporting errors, set up in the constructor. A null text gets a fixed
// message, so a box appears in either case.
void MainWindow::report_error(const char* text) {
  if (text != nullptr) {
    show_box(edit_window_, QString::fromLatin1(text));
  } else {
    show_box(edit_window_, "ERROR: Invalid error string.", "Error:");
  }
}

void MainWindow::show_box(QWidget* owner, const QString& text, const QString& caption) {
  platform_.message_box(owner, text, caption, BoxIcon::stop);
}

// The function returned holds `this`, so it must not outlive the window.
ShowStopBox MainWindow::stop_box() {
  return [this](QWidget* owner, const QString& text) { platform_.message_box(owner, text, {}, BoxIcon::stop); };
}

// Gives the printing code its way to the user without the window itself: boxes appear over the
// edit window, and the wait cursor is switched on with true and back to the arrow with false. Both
// functions hold `this`.
PrintUi MainWindow::print_ui() {
  PrintUi ui;
  ui.message_box = [this](const QString& text) { show_box(edit_window_, text); };
  ui.set_wait_cursor = [this](bool waiting) { platform_.set_cursor(waiting ? CursorShape::wait : CursorShape::arrow); };
  return ui;
}

// Edit-window requests.

void MainWindow::edit_in_window(std::initializer_list<EditRequest> requests) {
  edit_window_->setFocus();
  for (const EditRequest request : requests) post_edit_request(request);
}

// Only the first request of a batch queues a call of handle_posted_requests(). With select_all and
// cut posted in a row, one call carries out both.
void MainWindow::post_edit_request(EditRequest request) {
  posted_requests_.push_back(request);
  if (requests_pending_) return;
  requests_pending_ = true;
  QMetaObject::invokeMethod(this, &MainWindow::handle_posted_requests, Qt::QueuedConnection);
}

void MainWindow::handle_posted_requests() {
  // Cleared before the work starts, so that a request posted while the loop runs queues a call of
  // its own. If the loop has already taken that request, the later call finds the queue empty and
  // does nothing.
  requests_pending_ = false;
  while (!posted_requests_.empty()) {
    const EditRequest request = posted_requests_.front();
    posted_requests_.pop_front();
    switch (request) {
      case EditRequest::copy: edit_window_->copy(); break;
      case EditRequest::paste: edit_window_->paste(); break;
      case EditRequest::cut: edit_window_->cut(); break;
      case EditRequest::empty_undo_buffer: edit_window_->document()->clearUndoRedoStacks(); break;
      case EditRequest::select_all: edit_window_->selectAll(); break;
      case EditRequest::undo: edit_window_->undo(); break;
    }
  }
}

// Opening, saving and closing.

void MainWindow::open_midifile() {
  if (!may_discard_changes()) return;
  const auto path = platform_.open_file_dialog(this, {"Load Midifile", "MID", "*.mid *.midi *.kar", "mid"});
  if (!path) return;
  convert_and_show(*path);
}

void MainWindow::open_at_start(const QString& path) {
  QMetaObject::invokeMethod(
      this, [this, path] { open_midi_file(path); }, Qt::QueuedConnection);
}

bool MainWindow::open_midi_file(const QString& path) {
  if (!may_discard_changes()) return false;
  return convert_and_show(path);
}

// The run writes a fresh file; the tabulature shown, its track items, its
// temporary file and the file to play are replaced only once it has been
// converted and loaded, so that a failure leaves them all as they were.
bool MainWindow::convert_and_show(const QString& path) {
  platform_.set_cursor(CursorShape::wait);
  const std::optional<std::int16_t> tracks = session_.convert(local_path(path), buffer_box());
  // Reset before the result is looked at, so that neither a failure nor the box below leaves the
  // wait cursor on.
  platform_.set_cursor(CursorShape::arrow);
  if (!tracks) return false;
  show_tab_text();
  // Reached only after a successful conversion, so a file that cannot be read does not enter the
  // recent list.
  recent_files_.add(path);
  build_recent_menu();
  show_box(this, QString::asprintf("%d tracks read in.", *tracks), "Note:");
  build_tracks_menu(*tracks);
  return true;
}

// Gives true only once the file is written. may_discard_changes() relies on this: when the user
// answers Save and then cancels the file dialog, or the write fails, the text in the window is
// kept.
bool MainWindow::save_tabulature() {
  if (!session_.tab_buffer().exists()) {
    show_box(this, "No tabulature to write out.");
    return false;
  }
  const auto path = platform_.save_file_dialog(this, beside_midi_file({"Save Tabulature", "TAB", "*.tab", "tab"}));
  if (!path) return false;
  if (is_the_midi_file(*path, session_.midi_file_name())) {
    show_box(this, "Can't open tabulature file for write.");
    return false;
  }
  // Unchanged, the view is saved as the bytes the run wrote.
  const QString shown = view_text();
  // A working copy. view_encoding_ and shown_text_ are brought up to date only after the write has
  // succeeded, so a failed save leaves both as they were.
  TabEncoding encoding = view_encoding_;
  const char* text =
      session_.text_to_save(shown == shown_text_ ? std::nullopt : std::optional(tab_text_from_view(shown, encoding)));
  const FileWriteResult written = write_whole_file(*path, QByteArrayView(text, qstrlen(text)));
  if (written.outcome == WriteOutcome::not_opened) {
    show_box(this, "Can't open tabulature file for write.");
    return false;
  }
  if (written.outcome == WriteOutcome::failed) {
    // Both values go into one arg() call, so a "%2" inside the path is not taken for the place of
    // the reason.
    show_box(this, QString("Can't write tabulature file %1: %2.").arg(QDir::toNativeSeparators(*path), written.reason));
    return false;
  }
  view_encoding_ = encoding;
  shown_text_ = shown;
  return true;
}

// True when the text in the window may be replaced or dropped. An unchanged view raises no
// question; Save counts only if the file was really written, and Cancel ends in false.
bool MainWindow::may_discard_changes() {
  if (!view_changed()) return true;
  switch (platform_.ask_save_changes(this, save_changes_question)) {
    case SaveChoice::save: return save_tabulature();
    case SaveChoice::discard: return true;
    case SaveChoice::cancel: break;
  }
  return false;
}

// Only decides whether the window may close; the session is closed later, in the destructor.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (may_discard_changes()) {
    event->accept();
  } else {
    event->ignore();
  }
}

// The session is closed at once, but the view is emptied by posted requests that run after this
// returns. The text removed stays on the clipboard.
void MainWindow::close_tabulature() {
  if (!may_discard_changes()) return;
  session_.close(true);
  edit_in_window({EditRequest::select_all, EditRequest::cut});
}

// Unlike closeEvent(), this closes the session itself and then asks the platform to end the
// program with exit code 0.
void MainWindow::quit() {
  if (!may_discard_changes()) return;
  session_.close(false);
  platform_.post_quit(0);
}

// Track views.

void MainWindow::show_tab_text() {
  const std::string_view text = session_.tab_buffer().text();
  view_encoding_ = tab_encoding(text);
  shown_text_ = view_text_from_tab(text, view_encoding_);
  edit_window_->setPlainText(shown_text_);
}

QString MainWindow::view_text() const {
  // toPlainText() would turn no-break spaces into blanks.
  QString text = edit_window_->document()->toRawText();
  // The raw text divides its lines with U+2029. They become '\n' so that the result can be
  // compared with shown_text_ and saved as ordinary lines.
  text.replace(QChar::ParagraphSeparator, QChar('\n'));
  return text;
}

// The way the session shows its messages during a conversion or a change of track: a box without
// an icon, over the main window.
BufferBox MainWindow::buffer_box() {
  return [this](const char* text, const char* caption) {
    platform_.message_box(this, QString::fromLatin1(text), QString::fromLatin1(caption), BoxIcon::none);
  };
}

void MainWindow::show_all_tracks() {
  if (!session_.tab_buffer().exists()) {
    show_box(this, "Open a MIDI file first.");
    return;
  }
  if (!may_discard_changes()) return;
  // When the session fails, the view keeps the text it has.
  if (session_.show_all_tracks(buffer_box())) show_tab_text();
}

// `track_number` counts from 1. The question about changes comes first, because the track's text
// replaces whatever is in the view.
void MainWindow::show_track(int track_number) {
  if (!may_discard_changes()) return;
  if (session_.show_track(track_number, buffer_box())) {
    show_tab_text();
  } else {
    show_box(this, "Can't read single track.");
  }
}

void MainWindow::build_tracks_menu(int track_count) {
  const int items = static_cast<int>(tracks_menu_->actions().size());
  if (items > 1) {
    // actions() returns a list of its own, so removing items does not disturb the loop. With All
    // Tracks and three tracks, `items` is 4 and the numbers first_track to first_track + 2 are
    // removed; All Tracks has a number outside that range and stays.
    for (QAction* action : tracks_menu_->actions()) {
      const int number = action->data().toInt();
      if (number >= command::first_track && number <= command::first_track + items - 2) {
        tracks_menu_->removeAction(action);
        delete action;
      }
    }
  }
  const int records = static_cast<int>(session_.engine().song().track_count());
  // Bounded by the song's own track count as well, since track_item_text() is asked for the track
  // at index i.
  for (int i = 0; i < track_count && i < records; ++i) {
    // The label is the track's own text; '&' there marks no mnemonic.
    QString text = QString::fromLatin1(track_item_text(session_.engine(), i));
    text.replace('&', "&&");
    add_command(tracks_menu_, text, command::first_track + i);
  }
}

// Export: the MIDI file of the tabulature shown, through the score library.

void MainWindow::export_midifile() {
  if (!session_.tab_buffer().exists() || session_.midi_file_name().empty()) {
    show_box(this, "No Midifile to export.");
    return;
  }
  // What the status line said of an earlier export no longer holds.
  statusBar()->clearMessage();
  ExportDialog dialog(this, export_options_);
  if (platform_.run_modal(dialog) != QDialog::Accepted) return;
  export_options_ = dialog.options();
  // The format's every suffix in the filter; the first is added to a name without one.
  QStringList patterns;
  for (const std::string_view suffix : score::format_info(export_options_.format).suffixes)
    patterns << '*' + QString::fromLatin1(suffix.data(), static_cast<qsizetype>(suffix.size()));
  // Skips the "*." of the first pattern: a suffix of ".html" gives the pattern "*.html" and the
  // extension "html".
  const QString extension = patterns.front().mid(2);
  const auto path = platform_.save_file_dialog(
      this, beside_midi_file({"Export", format_title(export_options_.format), patterns.join(' '), extension}));
  if (!path) return;
  // A known suffix in the name the user typed decides the format.
  if (const auto typed = score::format_for_path(local_path(*path))) export_options_.format = *typed;
  const score::Format format = export_options_.format;

  std::string document;
  score::ConvertResult result;
  platform_.set_cursor(CursorShape::wait);
  try {
    result = score::convert_file(session_.midi_file_name(), export_options_, document);
  } catch (const std::bad_alloc&) {
    // Said below as a document that could not be made.
    result = {};
    // Swapping with a new string gives the memory back, which clear() need not do, and leaves the
    // document empty for the test below.
    std::string().swap(document);
  }
  // Reached after the catch as well, so running out of memory does not leave the wait cursor on.
  platform_.set_cursor(CursorShape::arrow);
  if (!result.status) {
    show_box(this, QString::fromStdString(result.status.message()));
    return;
  }
  // An empty document without an error status is how the handler above signals that memory ran
  // out.
  if (document.empty()) {
    show_box(this, QString("Out of memory writing %1; nothing was exported.").arg(format_title(format)));
    return;
  }
  const QString shown_path = QDir::toNativeSeparators(*path);
  // Tested before the write, which would replace the file that playing and any further export read
  // from.
  if (is_the_midi_file(*path, session_.midi_file_name())) {
    show_box(this, QString("Can't write export file %1: it is the open Midifile.").arg(shown_path));
    return;
  }
  const FileWriteResult written =
      write_whole_file(*path, QByteArrayView(document.data(), static_cast<qsizetype>(document.size())));
  if (written.outcome != WriteOutcome::written) {
    show_box(this, QString("Can't write export file %1: %2.").arg(shown_path, written.reason));
    return;
  }
  statusBar()->showMessage(QString("Exported %1 to %2.").arg(format_title(format), shown_path));
  // Only a page is remembered, so exporting another format afterwards leaves View Exported Page on
  // the last page written.
  if (is_page(*path)) exported_page_ = *path;
}

void MainWindow::view_exported_page() {
  if (exported_page_.isEmpty()) {
    show_box(this, "No exported page to view: export to an .html file first.");
    return;
  }
  if (!platform_.open_in_browser(exported_page_))
    show_box(this, QString("Can't open %1 in a browser.").arg(QDir::toNativeSeparators(exported_page_)));
}

// The dialog opens in the MIDI file's folder with its name and `setup`'s extension.
FileDialogSetup MainWindow::beside_midi_file(FileDialogSetup setup) const {
  // Without a MIDI file the setup goes back unchanged, with no folder or name suggested here.
  if (session_.midi_file_name().empty()) return setup;
  const QFileInfo midi(QFile::decodeName(session_.midi_file_name().c_str()));
  setup.folder = midi.absolutePath();
  // Only the last suffix is replaced: /music/song.v2.mid with the extension "tab" suggests
  // song.v2.tab in /music.
  setup.suggested_name = midi.completeBaseName() + '.' + setup.default_extension;
  return setup;
}

// Options, playback and printing.

void MainWindow::save_options() {
  const auto path = platform_.save_file_dialog(this, {"Save Options", "CFG", "*.cfg", "cfg"});
  if (!path) return;
  save_options_file(*path, session_.settings(), this, stop_box());
}

// Reads into the session's settings, the same ones that save_options() writes and the option panel
// is given. A cancelled dialog changes nothing.
void MainWindow::load_options() {
  const auto path = platform_.open_file_dialog(this, {"Load Options", "CFG", "*.cfg", "cfg"});
  if (!path) return;
  load_options_file(*path, session_.settings(), this, stop_box());
}

// Plays the MIDI file the tabulature was made from, so edits to the text are not heard. The box
// for a missing file comes before the test for a sound layer, which ends the command without a
// message.
void MainWindow::play_midifile() {
  if (!session_.tab_buffer().exists() || session_.midi_file_name().empty()) {
    show_box(this, "No Midifile to play.");
    return;
  }
  if (!mci_) return;
  play_midi_file(*mci_, session_.midi_file_name(), edit_window_,
                 [this](const char* text) { show_box(edit_window_, QString::fromLatin1(text)); });
}

// Closes whatever plays, even after Close Tabulature; with nothing open it does nothing.
void MainWindow::stop_midifile() {
  if (mci_) stop_midi_file(*mci_, edit_window_);
}

// The printing code gets the name of the session's temporary file, not the text of the edit
// window. Track 0 stands for the whole tabulature.
void MainWindow::print_tab(int track_number) {
  if (printer_) print_tab_file(*printer_, print_ui(), session_.temporary_file_name(), track_number);
}

// Display.

void MainWindow::set_display_font(const QFont& font) { edit_window_->setFont(font); }

void MainWindow::set_foreground(std::uint32_t colour) {
  colours_.foreground = colour;
  apply_colours();
}

// The brush property and colours_.background must change together: the view is painted from the
// property, while the dialogs are given colours_ and Invert swaps its two values.
void MainWindow::set_background(std::uint32_t colour) {
  setProperty(background_brush_property, QBrush(to_qcolor(colour)));
  colours_.background = colour;
  apply_colours();
}

void MainWindow::invert_colours() {
  std::swap(colours_.foreground, colours_.background);
  // The property has to be renewed after the swap, or only the text colour would change: black on
  // white would become white on white.
  setProperty(background_brush_property, QBrush(to_qcolor(colours_.background)));
  apply_colours();
}

// Brings the edit window in line with the current colours and must follow every change to them.
// The text colour comes from colours_, the background from the brush property, and the rest of the
// palette is kept.
void MainWindow::apply_colours() {
  QPalette palette = edit_window_->palette();
  palette.setColor(QPalette::Text, to_qcolor(colours_.foreground));
  palette.setBrush(QPalette::Base, property(background_brush_property).value<QBrush>());
  edit_window_->setPalette(palette);
  update();
  // The text is painted on the viewport, a widget of its own, so it is asked to repaint as well.
  edit_window_->viewport()->update();
}

}  // namespace fretwright::win
