// fretz: the windowed edition of FRETWRIGHT.
#include <QApplication>
#include <QPlainTextEdit>

#include "main_window.h"
#include "mci.h"
#include "print_tab.h"
#include "qt_platform.h"
#include "tab_icon.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("fretz");
  QApplication::setWindowIcon(fretwright::win::tab_icon());

  fretwright::win::QtPlatform platform;
  fretwright::win::MainWindow window(platform);
  window.set_devices(fretwright::win::make_fluidsynth_mci(),
                     fretwright::win::make_qt_printer_layer(window.edit_window()));
  window.show();
  return QApplication::exec();
}
