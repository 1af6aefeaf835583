#include "print_tab.h"

#include <memory>

namespace fretwright::win {
namespace {

constexpr int track_separator = 250;
// An empty line within this many rows of the foot of a page ends the page.
constexpr int rows_kept_for_a_block = 9;
// Rows of the physical page not used for text.
constexpr int spare_rows = 6;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void show(const PrintUi& ui, const QString& text) {
  if (ui.message_box) ui.message_box(text);
}

void set_wait(const PrintUi& ui, bool waiting) {
  if (ui.set_wait_cursor) ui.set_wait_cursor(waiting);
}

// Reads past the n-th separator; false when the file ends first.
bool skip_to_track(std::FILE* file, int track_number) {
  int separators = 0;
  while (separators < track_number) {
    const int c = std::fgetc(file);
    if (c == EOF) return false;
    if (c == track_separator) ++separators;
  }
  return true;
}

void report_dialog_error(const PrintUi& ui, std::uint32_t code) {
  show(ui, QString::asprintf("Setup Error %x.", static_cast<unsigned>(code)));
}

// A fresh dialog record: default printer, printer's own settings, one copy.
void clear_choice(PrinterLayer& printer) {
  printer.printer_choice = PrintDialogRecord{};
  printer.printer_choice.owner = printer.dialog_owner();
  printer.printer_choice.copies = 1;
}

// Prints the part from the file's current position; false once a failure
// has been reported.
bool print_lines(PrinterDevice& device, const PrintUi& ui, std::FILE* file, int track_number,
                 int line_height, int lines_per_page) {
  int row = 0;
  std::string line;
  for (;;) {
    ++row;
    if (row >= lines_per_page) {
      if (!device.end_page()) {
        show(ui, "Couldn't output NEWFRAME.");
        return false;
      }
      row = 0;
    }
    if (!read_print_line(file, track_number, line)) break;
    if (line.empty() && lines_per_page - row < rows_kept_for_a_block) row = lines_per_page;
    if (!device.draw_text(0, row * line_height, line)) {
      show(ui, "Couldn't output tabulature text.");
      return false;
    }
  }
  if (!device.end_page()) {
    show(ui, "Couldn't output NEWFRAME.");
    return false;
  }
  if (!device.end_document()) {
    show(ui, "Couldn't Print Document.");
    return false;
  }
  return true;
}

}  // namespace

bool read_print_line(std::FILE* file, int track_number, std::string& line) {
  line.clear();
  for (;;) {
    const int c = std::fgetc(file);
    if (c == EOF) return false;
    if (c == '\n' && !line.empty() && line.back() == '\r') {
      line.pop_back();
      return true;
    }
    if (c == track_separator) {
      if (track_number >= 1) return false;
      continue;
    }
    line.push_back(static_cast<char>(c));
  }
}

bool open_printer(PrinterLayer& printer, const PrintUi& ui) {
  PrintDialogRecord& choice = printer.printer_choice;
  if (!printer.printer_prepared) clear_choice(printer);
  choice.flags = dialog_no_selection | dialog_no_page_numbers;
  if (!printer.show_print_dialog(choice)) {
    const std::uint32_t code = printer.dialog_error();
    if (code == 0) {
      show(ui, "Print Canceled.");
    } else {
      report_dialog_error(ui, code);
    }
    return false;
  }
  if (!choice.names) {
    show(ui, "Unable to Print, no Device Name.");
    return false;
  }
  const PrinterSettings* settings = choice.settings ? &*choice.settings : nullptr;
  choice.device = printer.create_device(*choice.names, settings);
  printer.printer_prepared = true;
  return true;
}

void print_setup(PrinterLayer& printer, const PrintUi& ui) {
  clear_choice(printer);
  printer.printer_choice.flags = dialog_no_selection | dialog_no_page_numbers | dialog_setup_form;
  if (printer.show_print_dialog(printer.printer_choice)) {
    printer.printer_prepared = true;
    return;
  }
  const std::uint32_t code = printer.dialog_error();
  if (code != 0) report_dialog_error(ui, code);
}

void print_tab_file(PrinterLayer& printer, const PrintUi& ui, const std::string& tab_file_name,
                    int track_number) {
  const File file(std::fopen(tab_file_name.c_str(), "r"));
  if (!file) {
    show(ui, "No TAB to Print.");
    return;
  }
  if (track_number >= 1 && !skip_to_track(file.get(), track_number)) {
    show(ui, QString::asprintf("Can't find track %d to print.", track_number));
    return;
  }
  if (!open_printer(printer, ui)) return;
  // The job owns the device from here on, whatever path it takes.
  std::unique_ptr<PrinterDevice> device = std::move(printer.printer_choice.device);
  if (!device || !device->start_document(print_job_name)) {
    show(ui, "Can't start printing.");
    return;
  }
  const TextMetrics metrics = device->text_metrics();
  const int line_height = metrics.height + metrics.external_leading;
  PageSize page;
  // A font without height would leave no rows to count pages by.
  if (!device->physical_page_size(page) || line_height <= 0) {
    show(ui, "Can't retrieve print PageSize.");
    return;
  }
  const int lines_per_page = page.height / line_height - spare_rows;
  set_wait(ui, true);
  print_lines(*device, ui, file.get(), track_number, line_height, lines_per_page);
  device.reset();
  set_wait(ui, false);
}

}  // namespace fretwright::win
