#pragma once
// The printer layer over Qt Print Support: QPrintDialog for the print and
// print-setup dialogs (the system's printers, or a PDF file), QPrinter and
// QPainter for the device.
#include <QFont>
#include <functional>

#include "printer_layer.h"

class QPrintDialog;

namespace fretwright::win {

// Runs a prepared dialog and returns its QDialog result; the default runs
// it modally. Tests replace it to set the printer up without a dialog.
using PrintDialogRunner = std::function<int(QPrintDialog& dialog)>;

// Courier New at 10 points, or the closest monospaced face the system has.
QFont default_printer_font();

class QtPrinterLayer : public PrinterLayer {
 public:
  explicit QtPrinterLayer(QWidget* owner, PrintDialogRunner run_dialog = {});

  bool show_print_dialog(PrintDialogRecord& record) override;
  std::uint32_t dialog_error() override { return dialog_error_; }
  std::unique_ptr<PrinterDevice> create_device(const PrinterNames& names,
                                               const PrinterSettings* settings) override;

 private:
  PrintDialogRunner run_dialog_;
  std::uint32_t dialog_error_ = 0;
};

}  // namespace fretwright::win
