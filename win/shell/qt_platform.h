#pragma once
// The platform on Qt Widgets: QMessageBox, QFileDialog, a help viewer window
// and the application's override cursor.
#include <QPointer>

#include "win/shell/help_viewer.h"
#include "win/shell/platform.h"

namespace fretwright::win {

// The caption a box without one of its own shows.
inline constexpr char default_box_caption[] = "Error";
// The caption of the question whether to save changes first.
inline constexpr char save_changes_caption[] = "Unsaved Changes";

class QtPlatform : public Platform {
 public:
  ~QtPlatform() override;

  void message_box(QWidget* owner, const QString& text, const QString& caption, BoxIcon icon) override;
  SaveChoice ask_save_changes(QWidget* owner, const QString& text) override;
  std::optional<QString> open_file_dialog(QWidget* owner, const FileDialogSetup& setup) override;
  std::optional<QString> save_file_dialog(QWidget* owner, const FileDialogSetup& setup) override;
  void show_help_index(QWidget* owner, const QString& help_file) override;
  void set_cursor(CursorShape shape) override;
  int run_modal(QDialog& dialog) override;
  void post_quit(int code) override;
  bool open_in_browser(const QString& path) override;

 private:
  QPointer<HelpViewer> help_viewer_;
  bool waiting_ = false;
};

}  // namespace fretwright::win
