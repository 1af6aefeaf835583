#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QPrintDialog>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "print_tab.h"
#include "print_test_files.h"
#include "qt_printer_layer.h"

namespace fretwright::win {
namespace {

using testing::crlf_lines;
using testing::separator;
using testing::TempFolder;

bool have_pdftotext() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

// The text of a PDF, pages ended by form feeds.
std::string pdf_text(const std::string& pdf) {
  std::string text;
  const std::string command = "pdftotext -layout '" + pdf + "' - 2>/dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return text;
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
  ::pclose(pipe);
  return text;
}

// A dialog step that chooses a PDF file and confirms, as a user would.
PrintDialogRunner choose_pdf(const std::string& path) {
  return [path](QPrintDialog& dialog) {
    dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog.printer()->setOutputFileName(QString::fromStdString(path));
    return int(QDialog::Accepted);
  };
}

class QtPrinter : public ::testing::Test {
 protected:
  QtPrinter() {
    ui.message_box = [this](const QString& text) { messages.push_back(text.toStdString()); };
    ui.set_wait_cursor = [](bool) {};
  }

  // Lines per page of the PDF printer by its own metrics.
  int pdf_lines_per_page() {
    QtPrinterLayer layer(nullptr);
    const auto device = layer.create_device(PrinterNames{"pdf", "PDF", folder.file("probe.pdf")}, nullptr);
    PageSize page;
    EXPECT_TRUE(device->physical_page_size(page));
    const TextMetrics metrics = device->text_metrics();
    return page.height / (metrics.height + metrics.external_leading) - 6;
  }

  TempFolder folder;
  PrintUi ui;
  std::vector<std::string> messages;
};

// A row of tablature with its number in it, so each can be found in the PDF.
std::string tab_row(int number) {
  char row[64];
  std::snprintf(row, sizeof row, "%04d|E-3--5--|--7--10-|", number);
  return row;
}

TEST_F(QtPrinter, DefaultFontIsMonospaced) {
  const QFontInfo info(default_printer_font());
  EXPECT_TRUE(info.fixedPitch()) << info.family().toStdString();
  EXPECT_EQ(info.pointSize(), 10);
}

TEST_F(QtPrinter, PdfHoldsTheTabLinesAndPagesFollowTheRule) {
  if (!have_pdftotext()) GTEST_SKIP() << "pdftotext is not installed";
  const int lines_per_page = pdf_lines_per_page();
  ASSERT_GT(lines_per_page, 20);
  struct Case {
    int lines;
    int pages;
  };
  // L - 1 lines fit on the first page and L on each later one; a page that
  // is ended again before anything is drawn on it gives no blank sheet.
  const Case cases[] = {{2 * lines_per_page - 1, 2}, {2 * lines_per_page, 3}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::string pdf = folder.file("tab" + std::to_string(c.lines) + ".pdf");
    QtPrinterLayer layer(nullptr, choose_pdf(pdf));
    std::vector<std::string> lines;
    for (int i = 1; i < c.lines; ++i) lines.push_back(tab_row(i));
    const std::string file = crlf_lines({"File report"}) + separator + crlf_lines(lines);
    print_tab_file(layer, ui, folder.write("fretzxx.tmp", file), 0);
    EXPECT_TRUE(messages.empty());

    const std::string text = pdf_text(pdf);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), c.pages);
    EXPECT_EQ(text.find("File report"), text.find_first_not_of(" \n"));
    std::size_t at = 0;
    for (const std::string& line : lines) {
      at = text.find(line, at);
      ASSERT_NE(at, std::string::npos) << line;
    }
    EXPECT_EQ(text.find(separator), std::string::npos);
  }
}

TEST_F(QtPrinter, PdfTitleIsTheJobName) {
  if (std::system("command -v pdfinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdfinfo is not installed";
  const std::string pdf = folder.file("job.pdf");
  QtPrinterLayer layer(nullptr, choose_pdf(pdf));
  print_tab_file(layer, ui, folder.write("fretzxx.tmp", "x\r\n"), 0);
  const std::string command = "pdfinfo '" + pdf + "' | grep -q '^Title: *FRETWRIGHT$'";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(QtPrinter, SetupChoiceOpensTheNextPrintDialog) {
  const std::string chosen = folder.file("chosen.pdf");
  QString title;
  QString accept_text;
  QString file_offered;
  bool selection_offered = true;
  bool page_range_offered = true;
  int dialogs = 0;
  QtPrinterLayer layer(nullptr, [&](QPrintDialog& dialog) {
    if (++dialogs == 1) {
      title = dialog.windowTitle();
      for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>()) {
        for (QAbstractButton* button : box->buttons())
          if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) accept_text = button->text();
      }
      return choose_pdf(chosen)(dialog);
    }
    file_offered = dialog.printer()->outputFileName();
    selection_offered = dialog.testOption(QAbstractPrintDialog::PrintSelection);
    page_range_offered = dialog.testOption(QAbstractPrintDialog::PrintPageRange);
    return int(QDialog::Accepted);
  });
  print_setup(layer, ui);
  EXPECT_EQ(title.toStdString(), "Print Setup");
  EXPECT_EQ(accept_text.toStdString(), "OK");
  print_tab_file(layer, ui, folder.write("fretzxx.tmp", "x\r\n"), 0);
  EXPECT_EQ(file_offered.toStdString(), chosen);
  EXPECT_FALSE(selection_offered);
  EXPECT_FALSE(page_range_offered);
  EXPECT_TRUE(std::filesystem::exists(chosen));
  EXPECT_TRUE(messages.empty());
}

TEST_F(QtPrinter, RealDialogKeepsTheChoiceBetweenJobs) {
  // The modal dialog itself, confirmed as soon as it shows: after a first job
  // it opens on the PDF file chosen then, and prints there again.
  const std::string chosen = folder.file("again.pdf");
  int shown = 0;
  QtPrinterLayer layer(nullptr, [&](QPrintDialog& dialog) {
    if (++shown == 1) return choose_pdf(chosen)(dialog);
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
    return dialog.exec();
  });
  const std::string file = folder.write("fretzxx.tmp", "first\r\n");
  print_tab_file(layer, ui, file, 0);
  std::filesystem::remove(chosen);
  print_tab_file(layer, ui, folder.write("fretzxx.tmp", "second\r\n"), 0);
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(messages.empty());
  ASSERT_TRUE(std::filesystem::exists(chosen));
  if (have_pdftotext()) {
    EXPECT_NE(pdf_text(chosen).find("second"), std::string::npos);
  }
}

TEST_F(QtPrinter, CancelAndUnwritableFile) {
  QtPrinterLayer cancelling(nullptr, [](QPrintDialog&) { return int(QDialog::Rejected); });
  const std::string file = folder.write("fretzxx.tmp", "x\r\n");
  print_tab_file(cancelling, ui, file, 0);
  print_setup(cancelling, ui);
  QtPrinterLayer unwritable(nullptr, choose_pdf(folder.file("no/such/folder/out.pdf")));
  print_tab_file(unwritable, ui, file, 0);
  EXPECT_EQ(messages, (std::vector<std::string>{"Print Canceled.", "Can't start printing."}));
}

}  // namespace
}  // namespace fretwright::win
