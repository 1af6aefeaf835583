/*
 * Implements the printer layer on one QPrinter, which the default choice and the dialog set up and
 * which each job borrows by reference. A job must therefore not outlive its layer. Its QPainter is
 * active from start_document to end_document, and pages and text are refused outside that span.
 * use_font has to run after start_document and before draw_text: it sets the painter's font and
 * stores the ascent that places the text.
 */
#include "win/printing/qt_printer_layer.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <cmath>

#include "win/printing/print_tab.h"
#include "win/tab_file/tab_text.h"

namespace fretwright::win {
namespace {

// Page ranges, the selection and the current page are switched off, as a job reads none of them
// from the printer.
void prepare_dialog(QPrintDialog& dialog, PrintDialogForm form) {
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog.setOption(QAbstractPrintDialog::PrintShowPageSize, true);
  dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  if (form != PrintDialogForm::setup) return;
  // The setup form only chooses the printer: it confirms with OK, not Print.
  dialog.setWindowTitle(QStringLiteral("Print Setup"));
  // The confirming button is found by its role, since its text can differ by platform and
  // language. A dialog without such a button box keeps its own text.
  for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>()) {
    for (QAbstractButton* button : box->buttons()) {
      if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) button->setText(QStringLiteral("OK"));
    }
  }
}

// A line of the tab file as the view shows it.
QString printable_text(std::string_view bytes) { return view_text_from_tab(bytes, tab_encoding(bytes)); }

class QtPrintJob : public PrintJob {
 public:
  // Turns millimetres into inches and then device units, rounded up so that the margin is not
  // narrower than asked: at 600 dots per inch, 15 / 25.4 * 600 = 354.3 becomes 355.
  explicit QtPrintJob(QPrinter& printer)
      : printer_(printer), margin_(static_cast<int>(std::ceil(print_margin_mm / 25.4 * printer.resolution()))) {}
  ~QtPrintJob() override {
    // A painter still active means the document was not ended. The abort must come before end(),
    // which would otherwise finish the document and let it print.
    if (painter_.isActive()) {
      printer_.abort();
      painter_.end();
    }
  }

  bool start_document(std::string_view job_name) override {
    printer_.setDocName(QString::fromLatin1(job_name.data(), static_cast<qsizetype>(job_name.size())));
    // The document begins here, so its name has to be set before.
    return painter_.begin(&printer_);
  }

  // QPrinter starts a page when asked to end one, so the sheet is only started
  // when something is drawn on it: a page ended twice gives no blank sheet.
  bool end_page() override {
    if (!painter_.isActive()) return false;
    page_ended_ = true;
    return true;
  }

  bool end_document() override {
    if (!painter_.isActive()) return false;
    // A page end still pending is simply dropped, so no blank sheet follows the last page.
    return painter_.end();
  }

  // The painter's origin is the top left of the printable area.
  bool text_area(PageSize& size) override {
    const QRect printable = printer_.pageLayout().paintRectPixels(printer_.resolution());
    // The margin comes off both sides: 4800 units with margins of 355 leave 4090. On failure
    // `size` is left as it was.
    const int width = printable.width() - 2 * margin_;
    const int height = printable.height() - 2 * margin_;
    if (width <= 0 || height <= 0) return false;
    size = PageSize{width, height};
    return true;
  }

  TextMetrics use_font(double points) override {
    const QFont font = printer_font(points);
    if (painter_.isActive()) painter_.setFont(font);
    // Measured against the printer, so the metrics are in its device units and not in screen
    // pixels.
    const QFontMetrics metrics(font, &printer_);
    ascent_ = metrics.ascent();
    return TextMetrics{metrics.height(), metrics.ascent(), metrics.leading(),
                       metrics.horizontalAdvance(QLatin1Char('M'))};
  }

  bool draw_text(int x, int y, std::string_view text) override {
    if (!painter_.isActive()) return false;
    // Carries out the page end noted earlier. An empty row also gets here and starts the sheet. If
    // newPage fails the flag stays set.
    if (page_ended_) {
      if (!printer_.newPage()) return false;
      page_ended_ = false;
    }
    // QPainter takes the baseline, not the top of the row: with a margin of 355 and an ascent of
    // 80, a row at y = 0 is drawn at 435.
    painter_.drawText(QPoint(margin_ + x, margin_ + y + ascent_), printable_text(text));
    return true;
  }

 private:
  QPrinter& printer_;
  QPainter painter_;
  int margin_;
  int ascent_ = 0;
  bool page_ended_ = false;
};

}  // namespace

// The style hint and fixed pitch steer the substitute font when Courier New is not installed. The
// floating-point size keeps tenths such as 9.7.
QFont printer_font(double points) {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSizeF(points);
  return font;
}

QtPrinterLayer::QtPrinterLayer(QWidget* owner, PrintDialogRunner run_dialog)
    : owner_(owner), run_dialog_(std::move(run_dialog)), printer_(QPrinter::HighResolution) {
  if (!run_dialog_) run_dialog_ = [](QPrintDialog& dialog) { return dialog.exec(); };
  // Must be saved before choose_default_printer, which falls back on it and takes its margins.
  default_layout_ = printer_.pageLayout();
  choose_default_printer();
}

void QtPrinterLayer::choose_default_printer() {
  // Undoes an earlier choice of a PDF file, which would otherwise still receive the output.
  printer_.setOutputFileName(QString());
  printer_.setOutputFormat(QPrinter::NativeFormat);
  const QPrinterInfo system_default = QPrinterInfo::defaultPrinter();
  printer_.setPrinterName(system_default.printerName());
  // Without a system default printer there is no page size to ask for, so the layout saved at
  // construction returns.
  printer_.setPageLayout(system_default.isNull() ? default_layout_
                                                 : QPageLayout(system_default.defaultPageSize(), QPageLayout::Portrait,
                                                               default_layout_.margins(), default_layout_.units()));
  printer_.setCopyCount(1);
  printer_.setCollateCopies(true);
  printer_.setDuplex(QPrinter::DuplexNone);
  // Names the PDF file the dialog offers.
  printer_.setDocName(QString::fromLatin1(print_job_name));
}

bool QtPrinterLayer::show_dialog(PrintDialogForm form) {
  // Cleared first, so that a cancel reads as 0 and not as the code of an earlier dialog.
  dialog_error_ = 0;
  QPrintDialog dialog(&printer_, owner_);
  prepare_dialog(dialog, form);
  if (run_dialog_(dialog) != QDialog::Accepted) return false;
  // A confirmed dialog can still leave an unusable printer. That counts as a failure with a code,
  // which open_printer shows as "Setup Error 100b."
  if (!printer_.isValid()) {
    dialog_error_ = printer_not_found;
    return false;
  }
  return true;
}

bool QtPrinterLayer::has_device_name() const {
  // A PDF has no printer behind it, so its file name takes the place of the device name.
  if (printer_.outputFormat() == QPrinter::PdfFormat) return !printer_.outputFileName().isEmpty();
  return !printer_.printerName().isEmpty();
}

std::unique_ptr<PrintJob> QtPrinterLayer::create_job() {
  if (!printer_.isValid()) return nullptr;
  return std::make_unique<QtPrintJob>(printer_);
}

std::unique_ptr<PrinterLayer> make_qt_printer_layer(QWidget* owner) { return std::make_unique<QtPrinterLayer>(owner); }

}  // namespace fretwright::win
