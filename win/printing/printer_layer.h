#pragma once
// The printer layer of the windowed edition: the print and print-setup dialogs,
// and a device to print pages of text on. One real implementation over Qt Print
// Support (qt_printer_layer.h) and one that records what is printed, for tests
// (recording_printer_layer.h).
#include <QPageLayout>
#include <QPrinter>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace fretwright::win {

// Codes a failed dialog leaves behind (0 is a plain cancel).
inline constexpr std::uint32_t dialog_failure = 0xFFFF;
inline constexpr std::uint32_t printer_not_found = 0x100B;

// Dialog flags.
inline constexpr unsigned dialog_no_selection = 0x01;
inline constexpr unsigned dialog_no_page_numbers = 0x02;
inline constexpr unsigned dialog_setup_form = 0x04;

// The names block a dialog returns: which printer, through which driver, on
// which port. The Qt layer uses driver "native" (a system printer named by
// device) or "pdf" (device "PDF", port = the PDF file to write).
struct PrinterNames {
  std::string driver;
  std::string device;
  std::string port;
  bool operator==(const PrinterNames&) const = default;
};

// The settings block a dialog returns: the device settings of the printer.
struct PrinterSettings {
  QPageLayout page_layout;
  int copies = 1;
  bool collate = true;
  QPrinter::ColorMode colour_mode = QPrinter::Color;
  QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
};

struct TextMetrics {
  int height = 0;            // ascent + descent
  int ascent = 0;
  int external_leading = 0;  // room the font wants between rows
};

struct PageSize {
  int width = 0;
  int height = 0;
};

// A printer device for one print job. Coordinates are device units from the
// top left of the printable area.
class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  virtual bool start_document(std::string_view job_name) = 0;
  virtual bool end_page() = 0;
  virtual bool end_document() = 0;
  // The whole sheet, unprintable margins included.
  virtual bool physical_page_size(PageSize& size) = 0;
  // Of the device's default font, which is monospaced.
  virtual TextMetrics text_metrics() = 0;
  // Draws a row of text whose cell has its top left corner at (x, y).
  virtual bool draw_text(int x, int y, std::string_view text) = 0;
};

// The print dialog record: what the dialog starts from and what it returns.
struct PrintDialogRecord {
  QWidget* owner = nullptr;
  std::optional<PrinterSettings> settings;  // none: the printer's own
  std::optional<PrinterNames> names;        // none: the default printer
  unsigned flags = 0;
  int copies = 0;
  std::unique_ptr<PrinterDevice> device;    // the print job's device
};

class PrinterLayer {
 public:
  explicit PrinterLayer(QWidget* owner) : dialog_owner_(owner) {}
  virtual ~PrinterLayer() = default;
  PrinterLayer(const PrinterLayer&) = delete;
  PrinterLayer& operator=(const PrinterLayer&) = delete;

  // Shows the print dialog, in its setup form when record.flags asks for it,
  // starting from the record's names and settings. True when the user
  // confirmed; the record then holds the choice (names may still be none).
  virtual bool show_print_dialog(PrintDialogRecord& record) = 0;
  // Why the last show_print_dialog returned false: 0 for a cancel.
  virtual std::uint32_t dialog_error() = 0;
  // A device for the named printer with the given settings (null: the
  // printer's own); null when it cannot be made.
  virtual std::unique_ptr<PrinterDevice> create_device(const PrinterNames& names,
                                                       const PrinterSettings* settings) = 0;

  QWidget* dialog_owner() const { return dialog_owner_; }

  // Kept for the run of the program, shared by printing and print setup.
  PrintDialogRecord printer_choice;
  bool printer_prepared = false;

 private:
  QWidget* dialog_owner_;
};

}  // namespace fretwright::win
