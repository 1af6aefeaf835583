#pragma once
// Print All Tab, Print Track Tab and Print Setup: the temporary tab file goes to
// the printer line by line, whole or one track's part.
#include <QString>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "win/printing/printer_layer.h"

class QWidget;

namespace fretwright::win {

struct PrintUi {
  std::function<void(const QString& text)> message_box;  // owned by the window passed in
  std::function<void(bool waiting)> set_wait_cursor;     // true: wait cursor, false: arrow
};

inline constexpr char print_job_name[] = "FRETWRIGHT";

// track_number 0 prints the whole file, n >= 1 the part of track n.
// Every failure is reported through ui.message_box.
void print_tab_file(PrinterLayer& printer, const PrintUi& ui, const std::string& tab_file_name, int track_number);
void print_setup(PrinterLayer& printer, const PrintUi& ui);

// The next line of the part to print, without its CR LF; false at the end of
// the part (the text after the last line end is not returned).
[[nodiscard]] bool read_print_line(std::FILE* file, int track_number, std::string& line);

// Shows the print dialog and gives in `job` a job on the chosen printer, null
// when none can be made; false after a cancelled or failed dialog (reported).
[[nodiscard]] bool open_printer(PrinterLayer& printer, const PrintUi& ui, std::unique_ptr<PrintJob>& job);

// The real layer over Qt Print Support; its dialogs are owned by `owner`.
std::unique_ptr<PrinterLayer> make_qt_printer_layer(QWidget* owner);

}  // namespace fretwright::win
