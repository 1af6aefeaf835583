/*
 * Carries out the main window's desktop requests with Qt's own dialogs, cursor stack and event
 * queue. Both file dialogs share one helper and differ in the accept mode passed to it. The flag
 * waiting_ records whether a wait cursor of this object lies on Qt's override stack; set_cursor
 * changes it, and the message boxes and the destructor read it to keep pushes and pops paired.
 */
#include "win/shell/qt_platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace fretwright::win {

namespace {

// The pattern in both cases: the files of a case-blind file system match
// "*.mid" as "SONG.MID" too.
QString name_filter(const FileDialogSetup& setup) {
  QString patterns = setup.filter_pattern;
  // "*.mid" becomes "*.mid *.MID"; a pattern that upper-casing leaves unchanged, such as "*.*", is
  // not listed twice.
  if (setup.filter_pattern.toUpper() != setup.filter_pattern) patterns += ' ' + setup.filter_pattern.toUpper();
  return setup.filter_description + " (" + patterns + ')';
}

std::optional<QString> run_file_dialog(QWidget* owner, const FileDialogSetup& setup, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(owner, setup.title, setup.folder.isEmpty() ? QDir::currentPath() : setup.folder);
  dialog.setAcceptMode(mode);
  // AnyFile lets the open dialog return a name that does not exist, so the caller must cope with a
  // failing open.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(name_filter(setup));
  dialog.setDefaultSuffix(setup.default_extension);
  if (!setup.suggested_name.isEmpty()) dialog.selectFile(setup.suggested_name);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.front();
}

}  // namespace

QtPlatform::~QtPlatform() {
  // The override cursor belongs to the application and would outlast this object if a wait were
  // still on.
  if (waiting_) QApplication::restoreOverrideCursor();
  delete help_viewer_.data();
}

void QtPlatform::message_box(QWidget* owner, const QString& text, const QString& caption, BoxIcon icon) {
  QMessageBox box(icon == BoxIcon::stop ? QMessageBox::Critical : QMessageBox::NoIcon,
                  caption.isEmpty() ? QString(default_box_caption) : caption, text, QMessageBox::Ok, owner);
  // A box that comes up during a run is answered with the arrow.
  if (waiting_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  box.exec();
  // Pops just the arrow pushed above, which brings the wait cursor back for the rest of the run.
  if (waiting_) QApplication::restoreOverrideCursor();
}

SaveChoice QtPlatform::ask_save_changes(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::Warning, QString(save_changes_caption), text,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, owner);
  box.setObjectName("ask_save_changes");
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  if (waiting_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  const int answer = box.exec();
  if (waiting_) QApplication::restoreOverrideCursor();
  switch (answer) {
    case QMessageBox::Save: return SaveChoice::save;
    case QMessageBox::Discard: return SaveChoice::discard;
    // Cancel, Escape and closing the box end here, so an unclear answer never discards changes.
    default: return SaveChoice::cancel;
  }
}

std::optional<QString> QtPlatform::open_file_dialog(QWidget* owner, const FileDialogSetup& setup) {
  return run_file_dialog(owner, setup, QFileDialog::AcceptOpen);
}

std::optional<QString> QtPlatform::save_file_dialog(QWidget* owner, const FileDialogSetup& setup) {
  return run_file_dialog(owner, setup, QFileDialog::AcceptSave);
}

void QtPlatform::show_help_index(QWidget* owner, const QString& help_file) {
  const QString document = find_help_document(help_file);
  if (document.isEmpty()) {
    message_box(owner, "Cannot find the help file " + help_file + '.', "Help", BoxIcon::stop);
    return;
  }
  // The viewer is created on first use and then reused, with the owner's top-level window as its
  // parent.
  if (!help_viewer_) help_viewer_ = new HelpViewer(owner ? owner->window() : nullptr);
  help_viewer_->show_document(document, "index");
}

void QtPlatform::set_cursor(CursorShape shape) {
  // Override cursors stack, so a second wait must not push again: wait, wait, arrow would
  // otherwise leave one behind.
  if (shape == CursorShape::wait && !waiting_) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waiting_ = true;
  } else if (shape == CursorShape::arrow && waiting_) {
    QApplication::restoreOverrideCursor();
    waiting_ = false;
  }
}

int QtPlatform::run_modal(QDialog& dialog) { return dialog.exec(); }

void QtPlatform::post_quit(int code) {
  // Queued, the exit waits for the event loop, so the calling command finishes first.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

bool QtPlatform::open_in_browser(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace fretwright::win
