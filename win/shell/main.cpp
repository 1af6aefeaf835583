// fretz: the windowed edition of FRETWRIGHT.
#include <QApplication>
#include <QCommandLineParser>
#include <QPlainTextEdit>

#include "win/printing/print_tab.h"
#include "win/sequencer/mci.h"
#include "win/shell/main_window.h"
#include "win/shell/qt_platform.h"
#include "win/shell/quit_on_signal.h"
#include "win/shell/tab_icon.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setOrganizationName("fretwright");
  QApplication::setApplicationName("fretz");
  QApplication::setWindowIcon(fretwright::win::tab_icon());
  fretwright::win::quit_on_termination_signals();

  QCommandLineParser parser;
  parser.setApplicationDescription("Convert MIDI file to Tabulature for guitar");
  parser.addHelpOption();
  parser.addPositionalArgument("file", "A MIDI file to convert and show at start.", "[file]");
  // Handles --help and unknown options by ending the program, so no window has been made by then.
  parser.process(application);

  // Declared before the window, which keeps a reference to it, so that it is destroyed after the
  // window.
  fretwright::win::QtPlatform platform;
  fretwright::win::MainWindow window(platform);
  window.set_devices(fretwright::win::make_fluidsynth_mci(),
                     fretwright::win::make_qt_printer_layer(window.edit_window()));
  window.show();
  const QStringList files = parser.positionalArguments();
  // Only the first file is opened. The call merely queues the work, which runs once exec() has
  // started the event loop, with the window already shown.
  if (!files.isEmpty()) window.open_at_start(files.front());
  return QApplication::exec();
}
