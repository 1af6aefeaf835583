/*
 * Gives the window tests a common fixture and a few small songs to convert. A test queues the
 * answers its dialogs will need in platform_, sends command numbers to the window through open or
 * run, and then reads back the view, the track items, the temporary file and what the recording
 * devices were told. The process's current folder is changed for the length of a test, so setup
 * and teardown must come in pairs. The PrintTo overloads at the end make failed comparisons of Qt
 * strings readable.
 */
#pragma once
// The real main window on the scripted platform, run in a fresh current
// folder of its own that holds the test's MIDI and saved files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTextDocument>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/midi_builder.h"
#include "tests/win/printing/recording_printer_layer.h"
#include "tests/win/shell/scripted_platform.h"
#include "win/shell/main_window.h"

namespace fretwright::win::testing {

using fretwright::testing::Bytes;

inline std::string read_file(const std::filesystem::path& path) {
  // Binary mode keeps CR LF pairs as they are. A file that can't be opened reads as an empty
  // string, not as an error.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    // The process id keeps apart test programs that run side by side, and the counter keeps apart
    // the setups within one process.
    folder_ = std::filesystem::temp_directory_path() /
              ("fretz-shell-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder_);
    previous_folder_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    // Cleared before the window is built, so that it starts without settings stored by an earlier
    // test of this process.
    QSettings().clear();
    window_ = std::make_unique<MainWindow>(platform_);
    auto mci = std::make_unique<RecordingMci>();
    auto printer = std::make_unique<RecordingPrinterLayer>(window_->edit_window());
    // The plain pointers are taken before the moves below empty the unique_ptrs. They only look at
    // the recordings and own nothing.
    mci_ = mci.get();
    printer_ = printer.get();
    window_->set_devices(std::move(mci), std::move(printer));
  }

  void TearDown() override {
    // The window goes first, while its folder is still there and still current.
    window_.reset();
    std::filesystem::current_path(previous_folder_);
    std::error_code ignored;
    // The error_code overload doesn't throw, so a folder that can't be removed doesn't fail the
    // test.
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string write_midi(const Bytes& bytes, const std::string& name = "song.mid") {
    write_file(folder_ / name, std::string(bytes.begin(), bytes.end()));
    return (folder_ / name).string();
  }

  // Open Midifile with `path` chosen in its dialog.
  void open(const std::string& path) {
    // The answer is queued before the command, because the dialog asks for it while dispatch runs.
    platform_.file_answers.push_back(QString::fromStdString(path));
    window_->dispatch(500);
  }

  // Runs a command and lets the edit window handle what it posted.
  void run(int command) {
    window_->dispatch(command);
    QCoreApplication::processEvents();
  }

  // Every character as shown; toPlainText() would blank no-break spaces.
  QString view_text() const {
    QString text = window_->edit_window()->document()->toRawText();
    return text.replace(QChar::ParagraphSeparator, QChar('\n'));
  }

  QStringList track_items() const {
    QStringList texts;
    for (QAction* action : window_->tracks_menu()->actions()) texts << action->text();
    return texts;
  }

  std::filesystem::path temporary_file_path() const { return window_->temporary_file_name(); }
  bool temporary_file_exists() const { return std::filesystem::exists(temporary_file_path()); }
  std::string temporary_file() const { return read_file(temporary_file_path()); }

  std::filesystem::path folder_;
  std::filesystem::path previous_folder_;
  // Declared before window_ and so destroyed after it, since the window is built on this object.
  ScriptedPlatform platform_;
  std::unique_ptr<MainWindow> window_;
  RecordingMci* mci_ = nullptr;
  RecordingPrinterLayer* printer_ = nullptr;
};

// A named guitar part and an unnamed bass part, two notes each.
inline Bytes guitar_track() {
  using namespace fretwright::testing;
  Bytes guitar = text_meta(0, 0x03, "Lead Guitar");
  append(guitar, note_on(0, 64));
  append(guitar, note_on(96, 67));
  append(guitar, end_of_track());
  return guitar;
}
inline Bytes bass_track() {
  using namespace fretwright::testing;
  Bytes bass = note_on(0, 40);
  append(bass, note_on(96, 45));
  append(bass, end_of_track());
  return bass;
}

// Three tracks: nothing but its end, the guitar, the bass.
inline Bytes three_track_song() {
  // The empty first track counts too: the guitar is track 2 (command 1001) and the bass track 3
  // (command 1002).
  return fretwright::testing::midi_file({fretwright::testing::end_of_track(), guitar_track(), bass_track()});
}

}  // namespace fretwright::win::testing

// GoogleTest finds PrintTo through the namespace of its argument, so the overloads have to stand
// in Qt's namespace where Qt is built with one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* out) {
  *out << '{' << texts.join("\", \"").prepend('"').append('"').toStdString() << '}';
}
QT_END_NAMESPACE
