#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QPrintDialog>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/win/printing/print_test_files.h"
#include "win/printing/print_tab.h"
#include "win/printing/qt_printer_layer.h"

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

  // Lines per page and characters per row of the PDF printer at 10 points.
  std::pair<int, int> pdf_page_at_10_points() {
    QtPrinterLayer layer(nullptr, choose_pdf(folder.file("probe.pdf")));
    EXPECT_TRUE(layer.show_dialog(PrintDialogForm::print));
    const auto job = layer.create_job();
    PageSize area;
    EXPECT_TRUE(job->text_area(area));
    const TextMetrics metrics = job->use_font(10);
    return {area.height / (metrics.height + metrics.external_leading), area.width / metrics.advance};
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

TEST_F(QtPrinter, PrinterFontIsMonospaced) {
  const QFontInfo info(printer_font(10));
  EXPECT_TRUE(info.fixedPitch()) << info.family().toStdString();
  EXPECT_EQ(info.pointSize(), 10);
}

TEST_F(QtPrinter, PdfHoldsTheTabLinesAndPagesFollowTheRule) {
  if (!have_pdftotext()) GTEST_SKIP() << "pdftotext is not installed";
  const int lines_per_page = pdf_page_at_10_points().first;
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

// A track of `blocks` tab lines of ten rows (six strings, channel, special and
// two chord rows), each row named by its track, line and row.
std::vector<std::string> track_text(int track, int blocks) {
  std::vector<std::string> lines = {"Track " + std::to_string(track) + ":", "Name: Part " + std::to_string(track) + ".",
                                    "Instrument: Guitar.", "Time Signature: 4/4.", ""};
  for (int block = 0; block < blocks; ++block) {
    for (int row = 0; row < 10; ++row) {
      char text[64];
      std::snprintf(text, sizeof text, "|-3--5-| t%02db%02dr%d |-7--8-|", track, block, row);
      lines.push_back(text);
    }
    lines.push_back("");
  }
  return lines;
}

// The page (from 0) of the first line of `text` that contains `word`; -1 if none.
int page_of(const std::string& text, const std::string& word) {
  const std::size_t at = text.find(word);
  if (at == std::string::npos) return -1;
  return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\f'));
}

TEST_F(QtPrinter, TabLinesAndTheirTrackHeaderAreNeverSplitAcrossPages) {
  if (!have_pdftotext()) GTEST_SKIP() << "pdftotext is not installed";
  // Tracks of different lengths, so that page ends fall at many places of a block.
  std::vector<std::string> lines = {"File report", ""};
  const int blocks_of[] = {3, 5, 2, 7, 4, 6, 1, 8};
  for (int track = 1; track <= 8; ++track) {
    const std::vector<std::string> track_lines = track_text(track, blocks_of[track - 1]);
    lines.insert(lines.end(), track_lines.begin(), track_lines.end());
  }
  const std::string pdf = folder.file("blocks.pdf");
  QtPrinterLayer layer(nullptr, choose_pdf(pdf));
  print_tab_file(layer, ui, folder.write("fretzxx.tmp", crlf_lines(lines)), 0);
  ASSERT_TRUE(messages.empty());
  const std::string text = pdf_text(pdf);
  ASSERT_GE(std::count(text.begin(), text.end(), '\f'), 4);
  for (int track = 1; track <= 8; ++track) {
    char first_row[16];
    std::snprintf(first_row, sizeof first_row, "t%02db00r0", track);
    const int header_page = page_of(text, "Track " + std::to_string(track) + ":");
    ASSERT_GE(header_page, 0) << track;
    EXPECT_EQ(page_of(text, "Time Signature: 4/4.\n"), page_of(text, "Track 1:"));
    EXPECT_EQ(page_of(text, first_row), header_page) << "track " << track << " apart from its header";
    for (int block = 0; block < blocks_of[track - 1]; ++block) {
      char row_name[16];
      std::snprintf(row_name, sizeof row_name, "t%02db%02dr", track, block);
      const int page = page_of(text, std::string(row_name) + "0");
      for (int row = 1; row < 10; ++row)
        EXPECT_EQ(page_of(text, row_name + std::to_string(row)), page) << row_name << row << " split";
    }
  }
}

// The words of a PDF with their boxes, in points from the top left of the page.
struct Word {
  double x_min, y_min, x_max, y_max;
  std::string text;
};

// The number after `name="` from `at` on in `html`; 0 when there is none.
double attribute(const std::string& html, std::size_t at, const std::string& name) {
  const std::size_t found = html.find(name + "=\"", at);
  return found == std::string::npos ? 0.0 : std::atof(html.c_str() + found + name.size() + 2);
}

std::vector<Word> pdf_words(const std::string& pdf, double& page_width, double& page_height) {
  std::string html;
  const std::string command = "pdftotext -bbox '" + pdf + "' - 2>/dev/null";
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) html.append(chunk, got);
    ::pclose(pipe);
  }
  if (const std::size_t page = html.find("<page "); page != std::string::npos) {
    page_width = attribute(html, page, "width");
    page_height = attribute(html, page, "height");
  }
  std::vector<Word> words;
  for (std::size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    const std::size_t text_start = html.find('>', at) + 1;
    const std::size_t text_end = html.find("</word>", text_start);
    if (text_start == 0 || text_end == std::string::npos) break;
    words.push_back(Word{attribute(html, at, "xMin"), attribute(html, at, "yMin"), attribute(html, at, "xMax"),
                         attribute(html, at, "yMax"), html.substr(text_start, text_end - text_start)});
  }
  return words;
}

// `text` with each run of blanks made one blank.
std::string squeeze_blanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

TEST_F(QtPrinter, WideLinesFitInsideMarginsOf15Millimetres) {
  if (!have_pdftotext()) GTEST_SKIP() << "pdftotext is not installed";
  const int columns_at_10 = pdf_page_at_10_points().second;
  ASSERT_GT(columns_at_10, 60);
  // A file name line half as wide again as a row at 10 points (a smaller size
  // fits it whole), and a line too wide for 6 points (it is wrapped).
  const std::string file_name_line = "Filename:     /home/someone/music/" + std::string(columns_at_10, 'n') + ".mid";
  const std::string too_wide = "|" + std::string(3 * columns_at_10, '-') + "|";
  struct Case {
    std::string line;
    bool wrapped;
  };
  for (const Case& c : {Case{file_name_line, false}, Case{too_wide, true}}) {
    SCOPED_TRACE(c.line.size());
    const std::string pdf = folder.file("wide" + std::to_string(c.line.size()) + ".pdf");
    QtPrinterLayer layer(nullptr, choose_pdf(pdf));
    print_tab_file(layer, ui, folder.write("fretzxx.tmp", crlf_lines({"Tracks:       2", c.line, "end"})), 0);
    ASSERT_TRUE(messages.empty());
    // Every character is on the page, in order, whole or in rows.
    std::string text = pdf_text(pdf);
    std::string joined;
    for (char ch : text)
      if (ch != '\n' && ch != '\f') joined += ch;
    const std::string squeezed = squeeze_blanks(joined);
    const std::string line = squeeze_blanks(c.line);
    EXPECT_NE(squeezed.find(line), std::string::npos) << text;
    bool one_row = false;
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      one_row |= squeeze_blanks(text.substr(start, end - start)).find(line) != std::string::npos;
      start = end + 1;
    }
    EXPECT_EQ(one_row, !c.wrapped) << text;

    double width = 0;
    double height = 0;
    const std::vector<Word> words = pdf_words(pdf, width, height);
    ASSERT_FALSE(words.empty());
    ASSERT_GT(width, 0);
    const double margin = 15.0 / 25.4 * 72.0 - 0.5;  // in points, less what rounding takes
    for (const Word& word : words) {
      EXPECT_GE(word.x_min, margin) << word.text;
      EXPECT_GE(word.y_min, margin) << word.text;
      EXPECT_LE(word.x_max, width - margin) << word.text;
      EXPECT_LE(word.y_max, height - margin) << word.text;
    }
  }
}

TEST_F(QtPrinter, NamesPrintAsTheSystemSpellsThem) {
  if (!have_pdftotext()) GTEST_SKIP() << "pdftotext is not installed";
  const std::string pdf = folder.file("names.pdf");
  QtPrinterLayer layer(nullptr, choose_pdf(pdf));
  // A UTF-8 folder name, and a Latin-1 byte that is no UTF-8.
  print_tab_file(layer, ui,
                 folder.write("fretzxx.tmp", crlf_lines({"Filename:     /music/Mes chansons \xc3\xa9 \xc3\xbc/a.mid",
                                                         "Name: Caf\xe9."})),
                 0);
  ASSERT_TRUE(messages.empty());
  const std::string text = pdf_text(pdf);
  EXPECT_NE(text.find("Mes chansons \xc3\xa9 \xc3\xbc/a.mid"), std::string::npos) << text;
  EXPECT_NE(text.find("Name: Caf\xc3\xa9."), std::string::npos) << text;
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
