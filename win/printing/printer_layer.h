#pragma once
// The printer layer of the windowed edition: one printer kept for the run of the
// program, the print and print-setup dialogs that choose it, and print jobs on it.
// One real implementation over Qt Print Support (qt_printer_layer.h); the tests
// have one that records what is printed.
#include <cstdint>
#include <memory>
#include <string_view>

namespace fretwright::win {

// Codes a failed dialog leaves behind (0 is a plain cancel).
inline constexpr std::uint32_t dialog_failure = 0xFFFF;
inline constexpr std::uint32_t printer_not_found = 0x100B;

struct TextMetrics {
  int height = 0;  // ascent + descent
  int ascent = 0;
  int external_leading = 0;  // room the font wants between rows
  int advance = 0;           // the width of every character of the monospaced font
};

struct PageSize {
  int width = 0;
  int height = 0;
};

// One print job: a document on the printer chosen. Coordinates are device units
// from the top left of the text area. A job destroyed before its document ends
// is aborted.
class PrintJob {
 public:
  virtual ~PrintJob() = default;
  virtual bool start_document(std::string_view job_name) = 0;
  virtual bool end_page() = 0;
  virtual bool end_document() = 0;
  // The area the text may cover: the printable area of the page less its margins.
  virtual bool text_area(PageSize& size) = 0;
  // Makes the printer's monospaced font at `points` the font of the text.
  virtual TextMetrics use_font(double points) = 0;
  // Draws a row of text whose cell has its top left corner at (x, y).
  virtual bool draw_text(int x, int y, std::string_view text) = 0;
};

// The print form chooses the printer for a job now; the setup form only chooses
// it, for the jobs to come. Neither offers a selection or page numbers.
enum class PrintDialogForm { print, setup };

class PrinterLayer {
 public:
  PrinterLayer() = default;
  virtual ~PrinterLayer() = default;
  PrinterLayer(const PrinterLayer&) = delete;
  PrinterLayer& operator=(const PrinterLayer&) = delete;

  // Forgets the last choice: the system's default printer, its own settings, one copy.
  virtual void choose_default_printer() = 0;
  // Shows the dialog on the printer kept. True when the user confirmed; the
  // printer kept is then the one chosen.
  virtual bool show_dialog(PrintDialogForm form) = 0;
  // Why the last show_dialog returned false: 0 for a cancel.
  virtual std::uint32_t dialog_error() const = 0;
  // Whether the printer chosen has a name to print on.
  virtual bool has_device_name() const = 0;
  // A job on the printer chosen; null when it cannot be made.
  virtual std::unique_ptr<PrintJob> create_job() = 0;

  // Set once a dialog has chosen a printer: from then on a print dialog starts
  // from the last choice instead of the default printer.
  bool printer_prepared() const { return printer_prepared_; }
  void set_printer_prepared() { printer_prepared_ = true; }

 private:
  bool printer_prepared_ = false;
};

}  // namespace fretwright::win
