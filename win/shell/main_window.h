#pragma once
// main_window: the menu "TABMENU", the edit window that shows the tab text,
// the display fonts and colours, and the dispatch of every menu command.
#include <QFont>
#include <QMainWindow>
#include <cstdint>
#include <deque>
#include <memory>

#include "colours.h"
#include "engine.h"
#include "platform.h"
#include "tab_buffer.h"

class QMenu;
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
  // The engine's error report: a stop box owned by the edit window.
  void report_error(const char* text);

  QPlainTextEdit* edit_window() const { return edit_window_; }
  QMenu* tracks_menu() const { return tracks_menu_; }
  Engine& engine() { return engine_; }
  // What the window hands to each run, and the track shown alone (0 for all).
  ConversionSettings& settings() { return settings_; }
  const std::string& midi_file_name() const { return midi_file_name_; }
  std::int16_t selected_track() const { return selected_track_; }
  const TabBuffer& tab_buffer() const { return tab_buffer_; }
  const Colours& colours() const { return colours_; }
  const QFont& small_font() const { return small_font_; }
  const QFont& medium_font() const { return medium_font_; }
  const QFont& huge_font() const { return huge_font_; }

 private:
  void create_menus();
  QAction* add_command(QMenu* menu, const QString& text, int command);
  void post_edit_request(EditRequest request);
  void handle_posted_requests();

  void open_midifile();
  void save_tabulature();
  void close_tabulature();
  void quit();
  void show_all_tracks();
  void show_track(int track_number);
  void save_options();
  void load_options();
  void play_midifile(bool then_stop);
  void print_tab(int track_number);
  void set_foreground(std::uint32_t colour);
  void set_background(std::uint32_t colour);
  void invert_colours();
  void apply_colours();
  void set_display_font(const QFont& font);

  int load_tab_file(bool new_buffer);
  int show_single_track(int track_number);
  void build_tracks_menu(int track_count);
  void remove_temporary_file();

  void show_box(QWidget* owner, const QString& text, const QString& caption = {});
  ShowStopBox stop_box();
  PrintUi print_ui();

  Platform& platform_;
  Engine engine_;
  ConversionSettings settings_;
  std::string midi_file_name_;
  std::int16_t selected_track_ = 0;
  TabBuffer tab_buffer_;
  QPlainTextEdit* edit_window_;
  QMenu* tracks_menu_ = nullptr;
  QFont small_font_;
  QFont medium_font_;
  QFont huge_font_;
  Colours colours_;
  std::unique_ptr<MciInterface> mci_;
  std::unique_ptr<PrinterLayer> printer_;
  std::deque<EditRequest> posted_requests_;
  bool requests_pending_ = false;
};

}  // namespace fretwright::win
