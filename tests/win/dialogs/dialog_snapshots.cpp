// Renders the option panel, the chord dialog and the export dialog to PNG files, for checking
// their layout by eye: dialog_snapshots <folder>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

#include "win/dialogs/chord_dialog.h"
#include "win/dialogs/export_dialog.h"
#include "win/dialogs/option_panel.h"

using namespace fretwright::win;

namespace {

// The dialog is shown before grab() takes its picture. A failed write is reported on stderr and
// gives false, which main turns into exit code 1.
bool save(QWidget& dialog, const QDir& folder, const char* name) {
  dialog.show();
  const QString path = folder.filePath(QString::fromLatin1(name));
  if (!dialog.grab().save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

bool chord_snapshot(const QDir& folder, const char* chord, const char* file_name) {
  QFont medium(QFontDatabase::hasFamily("Courier New") ? "Courier New" : "Liberation Mono");
  medium.setStyleHint(QFont::TypeWriter);
  medium.setPixelSize(14);
  ChordDialog dialog(nullptr, medium, Colours{}, [](QWidget*, const QString&) {});
  dialog.findChild<QLineEdit*>("control_131")->setText(QString::fromLatin1(chord));
  // The chord text must be in its field before this click, so that the picture shows what the
  // dialog makes of it.
  dialog.findChild<QPushButton*>("control_135")->click();
  return save(dialog, folder, file_name);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: dialog_snapshots <folder>\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  ConversionSettings settings;
  // Tuning 4 is the custom one, for which the panel shows the stored deltas; under 0 to 3 the two
  // -2 values would appear as 0.
  settings.tuning = 4;
  settings.custom_deltas[0] = -2;
  settings.custom_deltas[5] = -2;
  settings.show_chord_line = 1;
  OptionPanel panel(nullptr, settings, Colours{}, [](QWidget*, const QString&) {});
  bool ok = save(panel, folder, "option_panel.png");
  // Red is in the lowest byte of a colour: 0xB3DEF5 is red 245, green 222, blue 179.
  OptionPanel wheat(nullptr, settings, Colours{0x000000, 0xB3DEF5}, [](QWidget*, const QString&) {});
  // save stands left of && ok, so this picture is still written after an earlier one failed.
  ok = save(wheat, folder, "option_panel_wheat.png") && ok;
  ok = chord_snapshot(folder, "Am7", "chord_am7.png") && ok;
  ok = chord_snapshot(folder, "B-", "chord_b_flat.png") && ok;
  ExportDialog export_dialog(nullptr, fretwright::score::ConvertOptions{});
  ok = save(export_dialog, folder, "export_dialog.png") && ok;
  return ok ? 0 : 1;
}
