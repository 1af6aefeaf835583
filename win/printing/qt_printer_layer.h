#pragma once
// The printer layer over Qt Print Support: one QPrinter for the run of the
// program, chosen in QPrintDialog (a system printer, or a PDF file) and painted
// on with QPainter.
#include <QFont>
#include <QPageLayout>
#include <QPrinter>
#include <functional>

#include "win/printing/printer_layer.h"

class QPrintDialog;
class QWidget;

namespace fretwright::win {

// Runs a prepared dialog and returns its QDialog result; the default runs
// it modally. Tests replace it to set the printer up without a dialog.
using PrintDialogRunner = std::function<int(QPrintDialog& dialog)>;

// Courier New at `points`, or the closest monospaced face the system has.
QFont printer_font(double points);

// Inside the printable area on every side.
inline constexpr double print_margin_mm = 15.0;

class QtPrinterLayer : public PrinterLayer {
 public:
  explicit QtPrinterLayer(QWidget* owner, PrintDialogRunner run_dialog = {});

  void choose_default_printer() override;
  bool show_dialog(PrintDialogForm form) override;
  std::uint32_t dialog_error() const override { return dialog_error_; }
  bool has_device_name() const override;
  std::unique_ptr<PrintJob> create_job() override;

 private:
  QWidget* owner_;
  PrintDialogRunner run_dialog_;
  QPrinter printer_;
  QPageLayout default_layout_;
  std::uint32_t dialog_error_ = 0;
};

}  // namespace fretwright::win
