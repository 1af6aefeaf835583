#pragma once
// What the main window asks of the desktop: message boxes, the file dialogs,
// the help viewer, the cursor, modal dialogs and the end of the message loop.
// QtPlatform is the real one; tests script their own.
#include <QString>
#include <optional>

class QDialog;
class QWidget;

namespace fretwright::win {

enum class BoxIcon { stop, none };
enum class CursorShape { wait, arrow };
enum class SaveChoice { save, discard, cancel };

// One filter entry, which is selected. The dialog opens in `folder` (empty:
// the current folder) with `suggested_name` in its name field (empty: none).
struct FileDialogSetup {
  QString title;
  QString filter_description;
  QString filter_pattern;  // one or more patterns, separated by blanks
  QString default_extension;
  QString folder = {};
  QString suggested_name = {};
};

class Platform {
 public:
  virtual ~Platform() = default;

  // An OK box owned by `owner`; an empty caption shows the default one.
  virtual void message_box(QWidget* owner, const QString& text, const QString& caption, BoxIcon icon) = 0;
  // Asks whether to save changes first, with the buttons Save, Discard and
  // Cancel; closing the box is Cancel.
  virtual SaveChoice ask_save_changes(QWidget* owner, const QString& text) = 0;
  // The chosen path, or none when the user cancelled. The open dialog also
  // takes a name that does not exist; the save dialog asks before it
  // overwrites a file.
  virtual std::optional<QString> open_file_dialog(QWidget* owner, const FileDialogSetup& setup) = 0;
  virtual std::optional<QString> save_file_dialog(QWidget* owner, const FileDialogSetup& setup) = 0;
  // Shows the help of `help_file` in the help viewer, at its index.
  virtual void show_help_index(QWidget* owner, const QString& help_file) = 0;
  virtual void set_cursor(CursorShape shape) = 0;
  // Runs `dialog` modally and returns its result.
  virtual int run_modal(QDialog& dialog) = 0;
  // Ends the message loop with `code` once the current command has returned.
  virtual void post_quit(int code) = 0;
  // Opens the local file `path` in the desktop's browser; false when none opens it.
  virtual bool open_in_browser(const QString& path) = 0;
};

}  // namespace fretwright::win
