/*
 * Stands in for the user and the sequencer in tests, so that shell code runs without real dialogs
 * or sound. Each call is first written to a public list, then answered from queues, callbacks or
 * flags that the test sets beforehand. With nothing scripted, questions and dialogs count as
 * cancelled, while the browser and the sequencer report success. Tests read the lists afterwards,
 * or clear them between steps to count one step alone.
 */
#pragma once
// A platform that answers from a script and records what it was asked.
#include <QDialog>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win/sequencer/mci.h"
#include "win/shell/platform.h"

namespace fretwright::win::testing {

struct RecordedBox {
  QWidget* owner = nullptr;
  QString text;
  QString caption;  // empty: the default caption
  BoxIcon icon = BoxIcon::stop;
};

struct RecordedFileDialog {
  bool save = false;
  QWidget* owner = nullptr;
  FileDialogSetup setup;
};

struct RecordedHelp {
  QWidget* owner = nullptr;
  QString help_file;
};

class ScriptedPlatform : public Platform {
 public:
  void message_box(QWidget* owner, const QString& text, const QString& caption, BoxIcon icon) override {
    boxes.push_back({owner, text, caption, icon});
    // Runs after the box is recorded, so the callback can read the state at that moment. The
    // reference it gets is good only until `boxes` grows again.
    if (on_box) on_box(boxes.back());
  }
  SaveChoice ask_save_changes(QWidget* owner, const QString& text) override {
    // Kept apart from `boxes`, so save questions do not change the box counts.
    save_questions.push_back({owner, text, {}, BoxIcon::none});
    if (save_answers.empty()) return SaveChoice::cancel;
    const SaveChoice next = save_answers.front();
    save_answers.pop_front();
    return next;
  }
  std::optional<QString> open_file_dialog(QWidget* owner, const FileDialogSetup& setup) override {
    return answer(false, owner, setup);
  }
  std::optional<QString> save_file_dialog(QWidget* owner, const FileDialogSetup& setup) override {
    return answer(true, owner, setup);
  }
  void show_help_index(QWidget* owner, const QString& help_file) override { help.push_back({owner, help_file}); }
  void set_cursor(CursorShape shape) override { cursors.push_back(shape); }
  int run_modal(QDialog& dialog) override {
    // Only the class name is kept, since the dialog itself may be gone when the test looks.
    modal_dialogs.push_back(dialog.metaObject()->className());
    return on_modal ? on_modal(dialog) : QDialog::Rejected;
  }
  void post_quit(int code) override { quits.push_back(code); }
  bool open_in_browser(const QString& path) override {
    browsed.push_back(path);
    return browser_opens;
  }

  // The answers of the coming file dialogs, first first; a null text or none left: cancel.
  std::deque<QString> file_answers;
  // The answers to the coming save questions; none left: cancel.
  std::deque<SaveChoice> save_answers;
  std::function<void(const RecordedBox&)> on_box;
  std::function<int(QDialog&)> on_modal;

  std::vector<RecordedBox> boxes;
  std::vector<RecordedBox> save_questions;
  std::vector<RecordedFileDialog> file_dialogs;
  std::vector<RecordedHelp> help;
  std::vector<CursorShape> cursors;
  std::vector<std::string> modal_dialogs;
  std::vector<int> quits;
  std::vector<QString> browsed;
  bool browser_opens = true;

 private:
  std::optional<QString> answer(bool save, QWidget* owner, const FileDialogSetup& setup) {
    // Recorded before the answer is looked up, so cancelled dialogs are counted too.
    file_dialogs.push_back({save, owner, setup});
    if (file_answers.empty()) return std::nullopt;
    const QString next = file_answers.front();
    file_answers.pop_front();
    // A null text uses up its place in the queue and cancels this one dialog. An empty text that
    // is not null is passed on as an answer.
    if (next.isNull()) return std::nullopt;
    return next;
  }
};

// A sequencer that records the command strings and answers 0 unless told.
class RecordingMci : public MciInterface {
 public:
  std::uint32_t send_command(const char* command, char* return_text, unsigned return_length,
                             void* notify_window) override {
    commands.emplace_back(command);
    windows.push_back(notify_window);
    if (return_text != nullptr && return_length > 0) return_text[0] = '\0';
    // The command is already in the list, so its size is the number of this call: fail_at = 2
    // fails the second command. The size is at least 1 here, so 0 never matches.
    const std::uint32_t code = fail_at == commands.size() ? fail_code : 0;
    return code;
  }
  void error_text(std::uint32_t code, char* text, unsigned length) override {
    std::snprintf(text, length, "Sequencer error %u.", code);
  }

  std::vector<std::string> commands;
  std::vector<void*> windows;
  std::size_t fail_at = 0;  // 1-based command that fails; 0 = none
  std::uint32_t fail_code = 0;
};

}  // namespace fretwright::win::testing
