#include "main_window.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <cstdio>
#include <utility>

#include "chord_dialog.h"
#include "display_fonts.h"
#include "mci.h"
#include "menu_commands.h"
#include "option_panel.h"
#include "options_file.h"
#include "playback.h"
#include "print_tab.h"
#include "printer_layer.h"
#include "tab_icon.h"
#include "tab_text.h"
#include "track_items.h"

namespace fretwright::win {

namespace {

constexpr char background_brush_property[] = "bkbrush";

std::string local_path(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

MainWindow::MainWindow(Platform& platform)
    : platform_(platform),
      engine_(Edition::windowed, [this](const char* message) { report_error(message); }),
      edit_window_(new QPlainTextEdit(this)) {
  setObjectName("FRETWRIGHT");
  setWindowTitle(QString::asprintf(main_window_title_format, program_version));
  setWindowIcon(tab_icon());
  setProperty(background_brush_property, QBrush(to_qcolor(menu_colours[1])));
  move(50, 100);
  resize(660, 480);
  create_menus();

  edit_window_->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit_window_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit_window_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit_window_->setUndoRedoEnabled(true);
  setCentralWidget(edit_window_);
  setFocusProxy(edit_window_);

  small_font_ = make_display_font(small_font_height);
  medium_font_ = make_display_font(medium_font_height);
  huge_font_ = make_display_font(huge_font_height);
  set_display_font(medium_font_);
  apply_colours();
  edit_window_->setFocus();
}

MainWindow::~MainWindow() {
  if (property(background_brush_property).isValid()) {
    remove_temporary_file();
    setProperty(background_brush_property, QVariant());
  }
}

void MainWindow::set_devices(std::unique_ptr<MciInterface> mci, std::unique_ptr<PrinterLayer> printer) {
  mci_ = std::move(mci);
  printer_ = std::move(printer);
}

QAction* MainWindow::add_command(QMenu* menu, const QString& text, int number) {
  QAction* action = menu->addAction(text);
  action->setData(number);
  connect(action, &QAction::triggered, this, [this, number] { dispatch(number); });
  return action;
}

void MainWindow::create_menus() {
  menuBar()->setObjectName("TABMENU");
  QMenu* file = menuBar()->addMenu("&File");
  add_command(file, "&Open Midifile", command::open_midifile);
  add_command(file, "&Save Tabulature", command::save_tabulature);
  add_command(file, "&Close Tabulature", command::close_tabulature);
  add_command(file, "Print &All Tab", command::print_all_tab);
  add_command(file, "Print &Track Tab", command::print_track_tab);
  add_command(file, "&Print Setup", command::print_setup);
  add_command(file, "Play &Midifile", command::play_midifile);
  add_command(file, "Stop Mi&difile", command::stop_midifile);
  add_command(file, "&Quit", command::quit);

  QMenu* edit = menuBar()->addMenu("&Edit");
  add_command(edit, "&Undo", command::undo);
  add_command(edit, "&Copy", command::copy);
  add_command(edit, "&Paste", command::paste);
  add_command(edit, "Cu&t", command::cut);
  add_command(edit, "&Select All", command::select_all);
  add_command(edit, "Clear &Buffer", command::clear_buffer);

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

  static const char* const colour_names[5] = {"&Black", "&White", "&Cyan", "W&heat", "&Yellow"};
  QMenu* colors = menuBar()->addMenu("Co&lors");
  QMenu* foreground = colors->addMenu("&Foreground");
  for (int i = 0; i < 5; ++i) add_command(foreground, colour_names[i], command::foreground_black + i);
  QMenu* background = colors->addMenu("&Background");
  for (int i = 0; i < 5; ++i) add_command(background, colour_names[i], command::background_black + i);
  add_command(colors, "&Invert", command::invert);

  QMenu* help = menuBar()->addMenu("&Help");
  add_command(help, "&FRETWRIGHT", command::help);
}

void MainWindow::dispatch(int number) {
  if (number >= command::first_track && number < command::track_limit) {
    show_track(number - (command::first_track - 1));
    return;
  }
  switch (number) {
    case command::open_midifile: open_midifile(); break;
    case command::print_all_tab: print_tab(0); break;
    case command::print_track_tab:
      if (selected_track_ > 0) {
        print_tab(selected_track_);
      } else {
        show_box(this, "No Track Selected.", "Error:");
      }
      break;
    case command::copy: post_edit_request(EditRequest::copy); break;
    case command::quit: quit(); break;
    case command::option_panel: {
      OptionPanel panel(this, settings_, colours_, stop_box());
      platform_.run_modal(panel);
      break;
    }
    case command::save_options: save_options(); break;
    case command::load_options: load_options(); break;
    case command::paste:
      edit_window_->setFocus();
      post_edit_request(EditRequest::paste);
      break;
    case command::cut:
      edit_window_->setFocus();
      post_edit_request(EditRequest::empty_undo_buffer);
      post_edit_request(EditRequest::cut);
      break;
    case command::select_all:
      edit_window_->setFocus();
      post_edit_request(EditRequest::select_all);
      break;
    case command::clear_buffer:
      edit_window_->setFocus();
      post_edit_request(EditRequest::select_all);
      post_edit_request(EditRequest::cut);
      break;
    case command::undo:
      edit_window_->setFocus();
      post_edit_request(EditRequest::undo);
      break;
    case command::save_tabulature: save_tabulature(); break;
    case command::print_setup:
      if (printer_) print_setup(*printer_, print_ui());
      break;
    case command::all_tracks: show_all_tracks(); break;
    case command::small_font: set_display_font(small_font_); break;
    case command::medium_font: set_display_font(medium_font_); break;
    case command::huge_font: set_display_font(huge_font_); break;
    case command::display_chord: {
      ChordDialog dialog(this, medium_font_, colours_, stop_box());
      platform_.run_modal(dialog);
      break;
    }
    case command::invert: invert_colours(); break;
    case command::help: platform_.open_help(edit_window_, help_file_name, help_index_command, 0); break;
    case command::play_midifile: play_midifile(false); break;
    case command::stop_midifile: play_midifile(true); break;
    case command::close_tabulature: close_tabulature(); break;
    default:
      if (number >= command::foreground_black && number < command::foreground_black + 5) {
        set_foreground(menu_colours[number - command::foreground_black]);
      } else if (number >= command::background_black && number < command::background_black + 5) {
        set_background(menu_colours[number - command::background_black]);
      }
      break;
  }
}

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

ShowStopBox MainWindow::stop_box() {
  return [this](QWidget* owner, const QString& text) {
    platform_.message_box(owner, text, {}, BoxIcon::stop);
  };
}

PrintUi MainWindow::print_ui() {
  PrintUi ui;
  ui.message_box = [this](const QString& text) { show_box(edit_window_, text); };
  ui.set_wait_cursor = [this](bool waiting) {
    platform_.set_cursor(waiting ? CursorShape::wait : CursorShape::arrow);
  };
  return ui;
}

// Edit-window requests.

void MainWindow::post_edit_request(EditRequest request) {
  posted_requests_.push_back(request);
  if (requests_pending_) return;
  requests_pending_ = true;
  QMetaObject::invokeMethod(this, &MainWindow::handle_posted_requests, Qt::QueuedConnection);
}

void MainWindow::handle_posted_requests() {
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
  const auto path = platform_.open_file_dialog(this, {"Load Midifile", "MID", "*.mid", "mid"});
  if (!path) return;
  midi_file_name_ = local_path(*path);
  platform_.set_cursor(CursorShape::wait);
  selected_track_ = 0;
  const int result = engine_.run_conversion(settings_, midi_file_name_);
  platform_.set_cursor(CursorShape::arrow);
  if (result == 0) return;
  if (load_tab_file(true) <= 0) {
    report_error("Can't read temporary TAB file.");
    return;
  }
  const auto tracks = static_cast<std::int16_t>(engine_.state().track_count);
  show_box(this, QString::asprintf("%d tracks read in.", tracks), "Note:");
  build_tracks_menu(tracks);
}

void MainWindow::save_tabulature() {
  if (!tab_buffer_.exists()) {
    show_box(this, "No tabulature to write out.");
    return;
  }
  const auto path = platform_.save_file_dialog(this, {"Save Tabulature", "TAB", "*.tab", "tab"});
  if (!path) return;
  std::FILE* file = std::fopen(local_path(*path).c_str(), "wb");
  if (file == nullptr) {
    show_box(this, "Can't open tabulature file for write.");
    return;
  }
  const char* text = tab_buffer_.store_text(tab_text_from_view(edit_window_->toPlainText()));
  std::fputs(text, file);
  std::fclose(file);
}

void MainWindow::close_tabulature() {
  remove_temporary_file();
  tab_buffer_.release();
  edit_window_->setFocus();
  post_edit_request(EditRequest::select_all);
  post_edit_request(EditRequest::cut);
  midi_file_name_.clear();
}

void MainWindow::quit() {
  remove_temporary_file();
  tab_buffer_.release();
  platform_.post_quit(0);
}

void MainWindow::remove_temporary_file() { std::remove(engine_.temporary_file_name().c_str()); }

// Track views.

int MainWindow::load_tab_file(bool new_buffer) {
  const int result = tab_buffer_.load_tab_file(
      engine_.temporary_file_name().c_str(), new_buffer,
      [this](const char* text, const char* caption) {
        platform_.message_box(this, QString::fromLatin1(text), QString::fromLatin1(caption), BoxIcon::none);
      });
  if (result > 0) edit_window_->setPlainText(view_text_from_tab(tab_buffer_.text()));
  return result;
}

int MainWindow::show_single_track(int track_number) {
  const int result = tab_buffer_.show_single_track(engine_.temporary_file_name().c_str(), track_number);
  if (result != 0) edit_window_->setPlainText(view_text_from_tab(tab_buffer_.text()));
  return result;
}

void MainWindow::show_all_tracks() {
  if (!tab_buffer_.exists()) {
    show_box(this, "Open a MIDI file first.");
    return;
  }
  if (load_tab_file(false) <= 0) {
    report_error("Can't read temporary tab file.");
    return;
  }
  selected_track_ = 0;
}

void MainWindow::show_track(int track_number) {
  if (show_single_track(track_number) != 0) {
    selected_track_ = static_cast<std::int16_t>(track_number);
  } else {
    show_box(this, "Can't read single track.");
  }
}

void MainWindow::build_tracks_menu(int track_count) {
  const int items = static_cast<int>(tracks_menu_->actions().size());
  if (items > 1) {
    for (QAction* action : tracks_menu_->actions()) {
      const int number = action->data().toInt();
      if (number >= command::first_track && number <= command::first_track + items - 2) {
        tracks_menu_->removeAction(action);
        delete action;
      }
    }
  }
  const int records = static_cast<int>(engine_.song().track_count());
  for (int i = 0; i < track_count && i < records; ++i) {
    // The label is the track's own text; '&' there marks no mnemonic.
    QString text = QString::fromLatin1(track_item_text(engine_, i));
    text.replace('&', "&&");
    add_command(tracks_menu_, text, command::first_track + i);
  }
}

// Options, playback and printing.

void MainWindow::save_options() {
  const auto path = platform_.save_file_dialog(this, {"Save Options", "CFG", "*.cfg", "cfg"});
  if (!path) return;
  save_options_file(*path, settings_, this, stop_box());
}

void MainWindow::load_options() {
  const auto path = platform_.open_file_dialog(this, {"Load Options", "CFG", "*.cfg", "cfg"});
  if (!path) return;
  load_options_file(*path, settings_, this, stop_box());
}

void MainWindow::play_midifile(bool then_stop) {
  if (!tab_buffer_.exists() || midi_file_name_.empty()) {
    show_box(this, "No Midifile to play.");
    return;
  }
  if (!mci_) return;
  play_midi_file(*mci_, midi_file_name_, edit_window_,
                 [this](const char* text) { show_box(edit_window_, QString::fromLatin1(text)); });
  // Stop plays first, so that the device ends closed whatever was open.
  if (then_stop) stop_midi_file(*mci_, edit_window_);
}

void MainWindow::print_tab(int track_number) {
  if (printer_) print_tab_file(*printer_, print_ui(), engine_.temporary_file_name(), track_number);
}

// Display.

void MainWindow::set_display_font(const QFont& font) { edit_window_->setFont(font); }

void MainWindow::set_foreground(std::uint32_t colour) {
  colours_.foreground = colour;
  apply_colours();
}

void MainWindow::set_background(std::uint32_t colour) {
  setProperty(background_brush_property, QBrush(to_qcolor(colour)));
  colours_.background = colour;
  apply_colours();
}

void MainWindow::invert_colours() {
  std::swap(colours_.foreground, colours_.background);
  setProperty(background_brush_property, QBrush(to_qcolor(colours_.background)));
  apply_colours();
}

void MainWindow::apply_colours() {
  QPalette palette = edit_window_->palette();
  palette.setColor(QPalette::Text, to_qcolor(colours_.foreground));
  palette.setBrush(QPalette::Base, property(background_brush_property).value<QBrush>());
  edit_window_->setPalette(palette);
  update();
  edit_window_->viewport()->update();
}

}  // namespace fretwright::win
