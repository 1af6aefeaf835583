#pragma once
// A printer layer that prints nowhere: its dialogs follow a script and its
// devices record every page, for tests of the printing commands.
#include <deque>
#include <string>
#include <vector>

#include "printer_layer.h"

namespace fretwright::win {

// What the next dialog does.
struct DialogScript {
  enum class Outcome { confirm, cancel, fail };
  Outcome outcome = Outcome::confirm;
  std::uint32_t error = 0;  // the code left by a failure
  // The printer a confirm returns; none: the dialog returns no names.
  std::optional<PrinterNames> names = PrinterNames{"recording", "Recording Printer", "REC:"};
};

// How a dialog was called: the record as the dialog found it.
struct DialogCall {
  unsigned flags = 0;
  QWidget* owner = nullptr;
  int copies = 0;
  std::optional<PrinterNames> names;
  bool had_settings = false;
};

struct PrintedText {
  int x = 0;
  int y = 0;
  std::string text;
};

struct RecordedJob {
  PrinterNames names;
  bool had_settings = false;
  std::string document_name;
  bool started = false;
  bool ended = false;
  std::vector<std::vector<PrintedText>> pages;  // the pages ended
  std::vector<PrintedText> open_page;           // drawn since the last end of a page
};

// Failures a device is to give; counts are 1-based, 0 = never.
struct DeviceFaults {
  bool start_document = false;
  bool page_size = false;
  int end_page_call = 0;
  int draw_call = 0;
  bool end_document = false;
};

class RecordingPrinterLayer : public PrinterLayer {
 public:
  explicit RecordingPrinterLayer(QWidget* owner = nullptr) : PrinterLayer(owner) {}

  bool show_print_dialog(PrintDialogRecord& record) override;
  std::uint32_t dialog_error() override { return last_error_; }
  std::unique_ptr<PrinterDevice> create_device(const PrinterNames& names,
                                               const PrinterSettings* settings) override;

  // Scripts for the coming dialogs, first first; a dialog with none confirms.
  std::deque<DialogScript> dialog_scripts;
  std::vector<DialogCall> dialog_calls;

  // What the devices report and which failures they give.
  TextMetrics metrics{10, 8, 2};
  PageSize page_size{2000, 3000};
  DeviceFaults faults;
  bool fail_create_device = false;

  std::vector<RecordedJob> jobs;  // one per device created
  int live_devices = 0;

 private:
  std::uint32_t last_error_ = 0;
};

}  // namespace fretwright::win
