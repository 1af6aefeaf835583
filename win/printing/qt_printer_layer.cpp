#include "qt_printer_layer.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPushButton>

#include "print_tab.h"

namespace fretwright::win {
namespace {

constexpr char pdf_driver[] = "pdf";
constexpr char native_driver[] = "native";

void apply_names(QPrinter& printer, const PrinterNames& names) {
  if (names.driver == pdf_driver) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(names.port));
  } else {
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(QString::fromStdString(names.device));
  }
}

void apply_settings(QPrinter& printer, const PrinterSettings& settings) {
  printer.setPageLayout(settings.page_layout);
  printer.setCopyCount(settings.copies);
  printer.setCollateCopies(settings.collate);
  printer.setColorMode(settings.colour_mode);
  printer.setDuplex(settings.duplex);
}

// None for a system printer without a name: nothing to print on.
std::optional<PrinterNames> names_of(const QPrinter& printer) {
  if (printer.outputFormat() == QPrinter::PdfFormat)
    return PrinterNames{pdf_driver, "PDF", printer.outputFileName().toStdString()};
  if (printer.printerName().isEmpty()) return std::nullopt;
  return PrinterNames{native_driver, printer.printerName().toStdString(), ""};
}

PrinterSettings settings_of(const QPrinter& printer) {
  PrinterSettings settings;
  settings.page_layout = printer.pageLayout();
  settings.copies = printer.copyCount();
  settings.collate = printer.collateCopies();
  settings.colour_mode = printer.colorMode();
  settings.duplex = printer.duplex();
  return settings;
}

void prepare_dialog(QPrintDialog& dialog, unsigned flags) {
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog.setOption(QAbstractPrintDialog::PrintShowPageSize, true);
  dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, (flags & dialog_no_selection) == 0);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, (flags & dialog_no_page_numbers) == 0);
  if ((flags & dialog_setup_form) == 0) return;
  // The setup form only chooses the printer: it confirms with OK, not Print.
  dialog.setWindowTitle(QStringLiteral("Print Setup"));
  for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>()) {
    for (QAbstractButton* button : box->buttons()) {
      if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) button->setText(QStringLiteral("OK"));
    }
  }
}

class QtPrinterDevice : public PrinterDevice {
 public:
  QtPrinterDevice() : printer_(QPrinter::HighResolution), font_(default_printer_font()) {}
  ~QtPrinterDevice() override {
    if (painter_.isActive()) {
      printer_.abort();
      painter_.end();
    }
  }

  QPrinter& printer() { return printer_; }

  bool start_document(std::string_view job_name) override {
    printer_.setDocName(QString::fromLatin1(job_name.data(), static_cast<qsizetype>(job_name.size())));
    if (!painter_.begin(&printer_)) return false;
    painter_.setFont(font_);
    ascent_ = QFontMetrics(font_, &printer_).ascent();
    return true;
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
    return painter_.end();
  }

  bool physical_page_size(PageSize& size) override {
    const QRect sheet = printer_.pageLayout().fullRectPixels(printer_.resolution());
    if (sheet.isEmpty()) return false;
    size = PageSize{sheet.width(), sheet.height()};
    return true;
  }

  TextMetrics text_metrics() override {
    const QFontMetrics metrics(font_, &printer_);
    return TextMetrics{metrics.height(), metrics.ascent(), metrics.leading()};
  }

  bool draw_text(int x, int y, std::string_view text) override {
    if (!painter_.isActive()) return false;
    if (page_ended_) {
      if (!printer_.newPage()) return false;
      page_ended_ = false;
    }
    painter_.drawText(QPoint(x, y + ascent_),
                      QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    return true;
  }

 private:
  QPrinter printer_;
  QPainter painter_;
  QFont font_;
  int ascent_ = 0;
  bool page_ended_ = false;
};

}  // namespace

QFont default_printer_font() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSize(10);
  return font;
}

QtPrinterLayer::QtPrinterLayer(QWidget* owner, PrintDialogRunner run_dialog)
    : PrinterLayer(owner), run_dialog_(std::move(run_dialog)) {
  if (!run_dialog_) run_dialog_ = [](QPrintDialog& dialog) { return dialog.exec(); };
}

bool QtPrinterLayer::show_print_dialog(PrintDialogRecord& record) {
  dialog_error_ = 0;
  // Without names the dialog starts from the system's default printer.
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromLatin1(print_job_name));  // names the PDF file the dialog offers
  if (record.names) apply_names(printer, *record.names);
  if (record.settings) {
    apply_settings(printer, *record.settings);
  } else if (record.copies > 0) {
    printer.setCopyCount(record.copies);
  }
  QPrintDialog dialog(&printer, record.owner);
  prepare_dialog(dialog, record.flags);
  if (run_dialog_(dialog) != QDialog::Accepted) return false;
  if (!printer.isValid()) {
    dialog_error_ = printer_not_found;
    return false;
  }
  record.names = names_of(printer);
  record.settings = settings_of(printer);
  record.copies = printer.copyCount();
  return true;
}

std::unique_ptr<PrinterDevice> QtPrinterLayer::create_device(const PrinterNames& names,
                                                             const PrinterSettings* settings) {
  auto device = std::make_unique<QtPrinterDevice>();
  apply_names(device->printer(), names);
  if (settings) apply_settings(device->printer(), *settings);
  if (!device->printer().isValid()) return nullptr;
  return device;
}

std::unique_ptr<PrinterLayer> make_qt_printer_layer(QWidget* owner) {
  return std::make_unique<QtPrinterLayer>(owner);
}

}  // namespace fretwright::win
