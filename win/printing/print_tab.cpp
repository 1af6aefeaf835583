/*
 * Reads the tab file, or one track's part of it, and sends it to a printer the user picks in a
 * dialog. All lines are read before the dialog appears, because the widest one decides the font
 * and the layout needs the whole text. The job's text area and font then give the row height and
 * the rows per page, and the laid out rows are drawn page by page. In print_tab_file a step that
 * fails shows a message and ends the command. Smart pointers hold the file and the job, so an
 * early return releases both.
 */
#include "win/printing/print_tab.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "win/printing/print_layout.h"
#include "win/tab_file/track_sections.h"

namespace fretwright::win {
namespace {

// unique_ptr calls this only for a pointer that is not null, so fclose is not reached when fopen
// failed.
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

void report_dialog_error(const PrintUi& ui, std::uint32_t code) {
  show(ui, QString::asprintf("Setup Error %x.", static_cast<unsigned>(code)));
}

// Prints the rows laid out for `lines`; false once a failure has been reported.
bool print_rows(PrintJob& job, const PrintUi& ui, const std::vector<std::string>& lines,
                const std::vector<PlacedRow>& rows, int line_height) {
  int page = 0;
  for (const PlacedRow& placed : rows) {
    // Ends one page for each step up to the page of this row. The rows must come in page order,
    // since the counter only grows.
    for (; page < placed.page; ++page) {
      if (!job.end_page()) {
        show(ui, "Couldn't output NEWFRAME.");
        return false;
      }
    }
    // An empty line that closed its page can be placed one row below the last. Its text is empty
    // as well, so nothing is drawn outside the area.
    const std::string_view text = std::string_view(lines[placed.line]).substr(placed.offset, placed.length);
    if (!job.draw_text(0, placed.row * line_height, text)) {
      show(ui, "Couldn't output tabulature text.");
      return false;
    }
  }
  // No later row ends the last page, so it is ended here.
  if (!job.end_page()) {
    show(ui, "Couldn't output NEWFRAME.");
    return false;
  }
  if (!job.end_document()) {
    show(ui, "Couldn't Print Document.");
    return false;
  }
  return true;
}

}  // namespace

// Reads byte by byte. Only a line feed right after a carriage return ends a line; a line feed
// alone stays in the text.
bool read_print_line(std::FILE* file, int track_number, std::string& line) {
  line.clear();
  for (;;) {
    const int c = std::fgetc(file);
    if (c == EOF) return false;
    if (c == '\n' && !line.empty() && line.back() == '\r') {
      line.pop_back();
      return true;
    }
    // For a single track a separator is the end of its part. When the whole file is printed it is
    // dropped and the next track follows on.
    if (is_track_separator(c)) {
      if (track_number >= 1) return false;
      continue;
    }
    line.push_back(static_cast<char>(c));
  }
}

bool open_printer(PrinterLayer& printer, const PrintUi& ui, std::unique_ptr<PrintJob>& job) {
  if (!printer.printer_prepared()) printer.choose_default_printer();
  if (!printer.show_dialog(PrintDialogForm::print)) {
    const std::uint32_t code = printer.dialog_error();
    if (code == 0) {
      show(ui, "Print Canceled.");
    } else {
      report_dialog_error(ui, code);
    }
    return false;
  }
  if (!printer.has_device_name()) {
    show(ui, "Unable to Print, no Device Name.");
    return false;
  }
  job = printer.create_job();
  printer.set_printer_prepared();
  return true;
}

// Starts from the default printer each time, whereas open_printer goes on from an earlier choice.
// A cancel is silent here.
void print_setup(PrinterLayer& printer, const PrintUi& ui) {
  printer.choose_default_printer();
  if (printer.show_dialog(PrintDialogForm::setup)) {
    printer.set_printer_prepared();
    return;
  }
  const std::uint32_t code = printer.dialog_error();
  if (code != 0) report_dialog_error(ui, code);
}

void print_tab_file(PrinterLayer& printer, const PrintUi& ui, const std::string& tab_file_name, int track_number) {
  const File file(std::fopen(tab_file_name.c_str(), "r"));
  if (!file) {
    show(ui, "No TAB to Print.");
    return;
  }
  if (track_number >= 1 && !skip_to_track(file.get(), track_number)) {
    show(ui, QString::asprintf("Can't find track %d to print.", track_number));
    return;
  }
  std::vector<std::string> lines;
  std::size_t widest = 0;
  for (std::string line; read_print_line(file.get(), track_number, line);) {
    widest = std::max(widest, line.size());
    lines.push_back(std::move(line));
  }
  std::unique_ptr<PrintJob> job;
  if (!open_printer(printer, ui, job)) return;
  // The job owns the printer's document from here on, whatever path it takes.
  if (!job || !job->start_document(print_job_name)) {
    show(ui, "Can't start printing.");
    return;
  }
  // If the text area can't be had, the font keeps its zero metrics, so the line height becomes 0
  // and the check below reports it.
  PageSize area;
  // The whole job in one size: the largest in which its widest line fits.
  const PrintFont font = job->text_area(area) ? choose_print_font(*job, area.width, widest) : PrintFont{};
  const int line_height = font.metrics.height + font.metrics.external_leading;
  // A font without height would leave no rows to count pages by.
  if (line_height <= 0 || area.height < line_height) {
    show(ui, "Can't retrieve print PageSize.");
    return;
  }
  // Rounded down so that the last row is whole: a height of 1000 with rows of 48 gives 20. The
  // check above makes this at least 1.
  const int lines_per_page = area.height / line_height;
  set_wait(ui, true);
  // The result is not needed: a failure has already been shown, and the cursor must be set back
  // either way.
  print_rows(*job, ui, lines, lay_out_rows(lines, font.columns, lines_per_page), line_height);
  set_wait(ui, false);
}

}  // namespace fretwright::win
