#pragma once
// A printer layer that prints nowhere: its dialogs follow a script and its jobs
// record every page, for tests of the printing commands.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "win/printing/printer_layer.h"

class QWidget;

namespace fretwright::win {

// Which printer a dialog leaves chosen: driver, device and port.
struct PrinterNames {
  std::string driver;
  std::string device;
  std::string port;
  bool operator==(const PrinterNames&) const = default;
};

// What the next dialog does.
struct DialogScript {
  enum class Outcome { confirm, cancel, fail };
  Outcome outcome = Outcome::confirm;
  std::uint32_t error = 0;  // the code left by a failure
  // The printer a confirm chooses; none: a printer without a name.
  std::optional<PrinterNames> names = PrinterNames{"recording", "Recording Printer", "REC:"};
};

// How a dialog was called, and the printer it started from (none: the default).
struct DialogCall {
  PrintDialogForm form = PrintDialogForm::print;
  QWidget* owner = nullptr;
  std::optional<PrinterNames> names;
};

struct PrintedText {
  int x = 0;
  int y = 0;
  std::string text;
};

struct RecordedJob {
  std::optional<PrinterNames> names;
  std::string document_name;
  bool started = false;
  bool ended = false;
  double points = 0;                            // the last font size chosen
  std::vector<std::vector<PrintedText>> pages;  // the pages ended
  std::vector<PrintedText> open_page;           // drawn since the last end of a page
};

// Failures a job is to give; counts are 1-based, 0 = never.
struct JobFaults {
  bool start_document = false;
  bool text_area = false;
  int end_page_call = 0;
  int draw_call = 0;
  bool end_document = false;
};

class RecordingPrinterLayer : public PrinterLayer {
 public:
  explicit RecordingPrinterLayer(QWidget* owner = nullptr) : owner_(owner) {}

  void choose_default_printer() override { choice_.reset(); }
  bool show_dialog(PrintDialogForm form) override;
  std::uint32_t dialog_error() const override { return last_error_; }
  bool has_device_name() const override { return choice_.has_value(); }
  std::unique_ptr<PrintJob> create_job() override;

  QWidget* owner() const { return owner_; }

  // Scripts for the coming dialogs, first first; a dialog with none confirms.
  std::deque<DialogScript> dialog_scripts;
  std::vector<DialogCall> dialog_calls;

  // The font's metrics at 10 points; other sizes have them in proportion.
  TextMetrics metrics{10, 8, 2, 6};
  PageSize text_area{2000, 3000};
  JobFaults faults;
  bool fail_create_job = false;

  std::vector<RecordedJob> jobs;  // one per job created
  int live_jobs = 0;

 private:
  QWidget* owner_;
  std::optional<PrinterNames> choice_;
  std::uint32_t last_error_ = 0;
};

}  // namespace fretwright::win
