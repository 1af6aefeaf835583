#pragma once
// main_window: the menu "TABMENU", the edit window that shows the tab text,
// the display fonts and colours, and the dispatch of every menu command.
#include <QFont>
#include <QMainWindow>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

#include "score/convert.h"
#include "win/dialogs/colours.h"
#include "win/shell/display_fonts.h"
#include "win/shell/platform.h"
#include "win/shell/recent_files.h"
#include "win/shell/tab_session.h"
#include "win/tab_file/tab_text.h"

class QMenu;
class QMimeData;
class QPlainTextEdit;

namespace fretwright::win {

class MciInterface;
class PrinterLayer;
struct PrintUi;

inline constexpr char main_window_title_format[] = "FRETWRIGHT for Windows v%s";
inline constexpr char help_file_name[] = "FRETZ.HLP";

// The five colours of the Colors menu, 0x00BBGGRR: Black, White, Cyan, Wheat, Yellow.
inline constexpr std::uint32_t menu_colours[5] = {0x000000, 0xFFFFFF, 0xFFFF00, 0xB3DEF5, 0x00FFFF};

// What the commands post to the edit window; it handles them after the
// command has returned, in the order posted.
enum class EditRequest { copy, paste, cut, empty_undo_buffer, select_all, undo };

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(Platform& platform);
  ~MainWindow() override;

  // The sequencer for Play and Stop, the printer for the print commands.
  void set_devices(std::unique_ptr<MciInterface> mci, std::unique_ptr<PrinterLayer> printer);

  // Every menu command arrives here with its number; other numbers are ignored.
  void dispatch(int command);
  // Converts and shows `path` as Open Midifile does once its dialog has
  // chosen it (asking first about unsaved changes); true when shown.
  bool open_midi_file(const QString& path);
  // Opens `path` so once the message loop runs: the file named on the
  // command line, shown in the window that is already up.
  void open_at_start(const QString& path);
  // The engine's error report: a stop box owned by the edit window.
  void report_error(const char* text);

  QPlainTextEdit* edit_window() const { return edit_window_; }
  QMenu* tracks_menu() const { return tracks_menu_; }
  QMenu* recent_menu() const { return recent_menu_; }
  Engine& engine() { return session_.engine(); }
  // What the window hands to each run.
  ConversionSettings& settings() { return session_.settings(); }
  const TabBuffer& tab_buffer() const { return session_.tab_buffer(); }
  // The temporary tab file, in a folder of this window's own.
  const std::string& temporary_file_name() const { return session_.temporary_file_name(); }
  // The file the shown tabulature was made from: the one Play plays.
  const std::string& midi_file_name() const { return session_.midi_file_name(); }
  // 0 while all tracks are shown, else the track shown alone.
  std::int16_t selected_track() const { return session_.selected_track(); }
  TabEncoding view_encoding() const { return view_encoding_; }
  const Colours& colours() const { return colours_; }
  const QFont& small_font() const { return fonts_.small; }
  const QFont& medium_font() const { return fonts_.medium; }
  const QFont& huge_font() const { return fonts_.huge; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Command {
    int first;
    int count;  // numbers from `first` on that the entry takes
    void (*run)(MainWindow& window, int index);
  };
  static const std::vector<Command>& commands();

  void create_menus();
  void build_recent_menu();
  // The MIDI file a drag brings, if it brings one.
  static QString dropped_midi_file(const QMimeData* data);
  // Whether the edit window would take `key` for itself instead of a menu's shortcut.
  bool is_menu_shortcut(const QKeyEvent& key) const;
  QAction* add_command(QMenu* menu, const QString& text, int command);
  void post_edit_request(EditRequest request);
  // Gives the edit window the focus and posts `requests` to it, in order.
  void edit_in_window(std::initializer_list<EditRequest> requests);
  void handle_posted_requests();

  void open_midifile();
  // True when the tab text has been written.
  bool save_tabulature();
  // True when the command may go on: nothing unsaved, or the user saved or
  // discarded it.
  bool may_discard_changes();
  bool convert_and_show(const QString& path);
  void show_tab_text();
  // The edit window's text, every character as typed.
  QString view_text() const;
  bool view_changed() const { return session_.tab_buffer().exists() && view_text() != shown_text_; }
  void close_tabulature();
  void quit();
  void show_all_tracks();
  void show_track(int track_number);
  void export_midifile();
  void view_exported_page();
  FileDialogSetup beside_midi_file(FileDialogSetup setup) const;
  void save_options();
  void load_options();
  void play_midifile();
  void stop_midifile();
  void print_tab(int track_number);
  void print_selected_track();
  void show_option_panel();
  void show_chord_dialog();
  void show_print_setup();
  void open_recent_file(int index);
  void set_foreground(std::uint32_t colour);
  void set_background(std::uint32_t colour);
  void invert_colours();
  void apply_colours();
  void set_display_font(const QFont& font);

  BufferBox buffer_box();
  void build_tracks_menu(int track_count);

  void show_box(QWidget* owner, const QString& text, const QString& caption = {});
  ShowStopBox stop_box();
  PrintUi print_ui();

  Platform& platform_;
  // Each running copy converts into a folder of its own, removed at the end.
  TabSession session_;
  TabEncoding view_encoding_ = TabEncoding::utf8;
  // The text last loaded or saved: the edit window holds changes not saved
  // while it shows anything else.
  QString shown_text_;
  QPlainTextEdit* edit_window_;
  QMenu* tracks_menu_ = nullptr;
  QMenu* recent_menu_ = nullptr;
  RecentFiles recent_files_;
  // The choices of the last export, offered again by the next.
  score::ConvertOptions export_options_;
  // The last page exported, which View Exported Page opens.
  QString exported_page_;
  QList<QKeySequence> menu_shortcuts_;
  const DisplayFonts fonts_;
  Colours colours_;
  std::unique_ptr<MciInterface> mci_;
  std::unique_ptr<PrinterLayer> printer_;
  std::deque<EditRequest> posted_requests_;
  bool requests_pending_ = false;
};

}  // namespace fretwright::win
