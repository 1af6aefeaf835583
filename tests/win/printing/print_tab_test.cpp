/*
 * Prints small tab files on a recording printer and checks which rows were drawn, which dialogs
 * opened and which messages appeared. The fixture gives the printer simple metrics, writes the
 * test's bytes to a temporary file and runs print_tab_file on it; rows() and texts() then turn the
 * single recorded job back into page and row positions. Faults and dialog outcomes are set on the
 * printer before the call. Jobs, messages and cursor changes pile up during a test, so a test that
 * prints in a loop clears those it checks between passes.
 */
#include "win/printing/print_tab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tests/win/printing/print_test_files.h"
#include "tests/win/printing/recording_printer_layer.h"

namespace fretwright::win {
namespace {

using testing::crlf_lines;
using testing::numbered_lines;
using testing::separator;
using testing::TempFolder;

// At 10 points: line height 10 + 2 = 12, so a text area of 240 units holds 20
// rows of 40 characters.
constexpr int lines_per_page = 20;

// A drawn text by its place: page and row count from 0, and row is the y position divided by the
// line height.
struct Row {
  int page;
  int row;
  std::string text;
  bool operator==(const Row&) const = default;
};

// Lets a failed comparison show the row in readable form. It is found by argument lookup, so it
// has to stay in the namespace of Row.
std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << "{page " << row.page << ", row " << row.row << ", \"" << row.text << "\"}";
}

// Counts the open file descriptors of this process through /proc, so it needs Linux. The
// iterator's own descriptor may be counted too; only a comparison of two results means anything.
int open_files() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

class PrintTab : public ::testing::Test {
 protected:
  PrintTab() {
    // The line height is 10 + 2 = 12, and with an advance of 6 a width of 240 holds 240 / 6 = 40
    // characters.
    printer.metrics = TextMetrics{10, 8, 2, 6};
    printer.text_area = PageSize{240, 240};
    ui.message_box = [this](const QString& text) { messages.push_back(text.toStdString()); };
    ui.set_wait_cursor = [this](bool waiting) { cursors.push_back(waiting); };
  }

  // Every call overwrites the same file in the test's folder. Track number 0 prints the whole
  // file.
  void print(const std::string& bytes, int track_number = 0) {
    print_tab_file(printer, ui, folder.write("fretzxx.tmp", bytes), track_number);
  }

  // Every text drawn by the only job, by page and row.
  std::vector<Row> rows() const {
    std::vector<Row> result;
    // An ASSERT cannot be used in a function that returns a value, so the empty case is left by
    // hand on the next line.
    EXPECT_EQ(printer.jobs.size(), 1u);
    if (printer.jobs.empty()) return result;
    const RecordedJob& job = printer.jobs.front();
    // The recording printer's metrics in proportion to the job's font size.
    const int height = static_cast<int>(std::lround(job.points)) + static_cast<int>(std::lround(job.points / 5.0));
    for (std::size_t page = 0; page < job.pages.size(); ++page) {
      for (const PrintedText& text : job.pages[page]) {
        EXPECT_EQ(text.x, 0);
        // A line off the grid must fail here, since the division below would round it into a
        // neighbouring row. At 7.4 points, for example, the height is 7 + 1 = 8.
        EXPECT_EQ(text.y % height, 0) << text.text;
        result.push_back(Row{static_cast<int>(page), text.y / height, text.text});
      }
    }
    // Only finished pages are read above, so text left on an open page would be missing from the
    // result.
    EXPECT_TRUE(job.open_page.empty());
    return result;
  }

  std::vector<std::string> texts() const {
    std::vector<std::string> result;
    for (const Row& row : rows()) result.push_back(row.text);
    return result;
  }

  TempFolder folder;
  // The owner is a made-up address that only serves to be compared; nothing may dereference it.
  RecordingPrinterLayer printer{reinterpret_cast<QWidget*>(0x1234)};
  PrintUi ui;
  std::vector<std::string> messages;
  std::vector<bool> cursors;
};

TEST_F(PrintTab, FirstPageStartsOneRowDownLaterPagesAtTheTop) {
  print(crlf_lines(numbered_lines(45)));
  const std::vector<Row> printed = rows();
  ASSERT_EQ(printed.size(), 45u);
  for (int i = 0; i < 45; ++i) {
    const int line = i + 1;
    const Row expected = line < lines_per_page
                             ? Row{0, line, "line " + std::to_string(line)}
                             : Row{1 + (line - lines_per_page) / lines_per_page,
                                   (line - lines_per_page) % lines_per_page, "line " + std::to_string(line)};
    EXPECT_EQ(printed[i], expected);
  }
  const RecordedJob& job = printer.jobs.front();
  EXPECT_EQ(job.pages.size(), 3u);
  EXPECT_EQ(job.document_name, "FRETWRIGHT");
  EXPECT_TRUE(job.started);
  EXPECT_TRUE(job.ended);
  EXPECT_TRUE(messages.empty());
  // The wait cursor goes on once and off once, however many pages are printed.
  EXPECT_EQ(cursors, (std::vector<bool>{true, false}));
  EXPECT_EQ(printer.live_jobs, 0);
  EXPECT_EQ(job.points, 10.0);
}

TEST_F(PrintTab, LinesPerPageComeFromTheTextAreaAndLineHeight) {
  // 924 / 12 = 77 rows: the first page holds 76 lines.
  printer.text_area = PageSize{240, 924};
  print(crlf_lines(numbered_lines(80)));
  const std::vector<Row> printed = rows();
  ASSERT_EQ(printed.size(), 80u);
  EXPECT_EQ(printed[75], (Row{0, 76, "line 76"}));
  EXPECT_EQ(printed[76], (Row{1, 0, "line 77"}));
}

TEST_F(PrintTab, EmptyLineNearTheFootEndsThePage) {
  struct Case {
    int empty_line;  // its number in the file
    // An empty line that ends the page is recorded on row 20, one below the last row that holds
    // text, which is 19.
    Row empty;       // where it is drawn
    Row next;        // where the line after it goes
  };
  // Line k of the first page stands on row k; line 20 + k on row k of page 2.
  const Case cases[] = {
      {11, {0, 11, ""}, {0, 12, "line 12"}},  // row L - 9: printed as an empty row
      {12, {0, 20, ""}, {1, 0, "line 13"}},   // row L - 8: ends the page
      {19, {0, 20, ""}, {1, 0, "line 20"}},   // last row
      {31, {1, 11, ""}, {1, 12, "line 32"}},  // the same on a later page
      {32, {1, 20, ""}, {2, 0, "line 33"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.empty_line);
    printer.jobs.clear();
    // The lines after the empty one are more than a page, so that they are not
    // moved to a page of their own as a block.
    std::vector<std::string> lines = numbered_lines(60);
    // The line is emptied, not removed, so there are still 60 rows and each other line keeps the
    // number in its text.
    lines[c.empty_line - 1].clear();
    print(crlf_lines(lines));
    const std::vector<Row> printed = rows();
    ASSERT_EQ(printed.size(), 60u);
    EXPECT_EQ(printed[c.empty_line - 1], c.empty);
    EXPECT_EQ(printed[c.empty_line], c.next);
  }
}

TEST_F(PrintTab, WholeFileOrOneTrack) {
  // Track n is what follows the nth separator, up to the next one or the end of the file. The last
  // piece has no line end and is expected in none of the cases, not even when the whole file is
  // printed.
  const std::string file = crlf_lines({"File report"}) + separator + crlf_lines({"Track 1", "t1 tab"}) + separator +
                           crlf_lines({"Track 2", "t2 tab", "Chords:", "Note analysis"}) + "unterminated";
  struct Case {
    int track_number;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {0, {"File report", "Track 1", "t1 tab", "Track 2", "t2 tab", "Chords:", "Note analysis"}},
      {1, {"Track 1", "t1 tab"}},
      {2, {"Track 2", "t2 tab", "Chords:", "Note analysis"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track_number);
    printer.jobs.clear();
    print(file, c.track_number);
    EXPECT_EQ(texts(), c.texts);
    EXPECT_TRUE(messages.empty());
  }
}

TEST_F(PrintTab, NoSeparatorIsPrinted) {
  // Separators stand between lines, inside a line and doubled. The one inside must leave "Track 1"
  // whole, and the doubled ones must not add an empty row.
  print(crlf_lines({"report"}) + separator + "Track" + separator + " 1\r\n" + separator + separator +
        crlf_lines({"x"}));
  EXPECT_EQ(texts(), (std::vector<std::string>{"report", "Track 1", "x"}));
}

TEST_F(PrintTab, WidestLineSetsOneFontSizeForTheWholeJob) {
  // 40 characters fit a row at 10 points (advance 6). 60 need an advance of 4,
  // which 7.4 points give at the most (6 x 0.74 rounds to 4). Past 6 points
  // (advance 4, 60 characters a row) the longer lines are wrapped.
  struct Case {
    std::string widest;
    double points;
    std::vector<std::string> texts;
  };
  // In the second case 7.5 points would already be too much: 6 x 0.75 = 4.5 rounds to 5, and 60 x
  // 5 = 300 is wider than 240. In the third, 100 characters break after 60, the most that fit at 6
  // points.
  const Case cases[] = {
      {std::string(40, 'a'), 10.0, {"short", std::string(40, 'a')}},
      {std::string(60, 'b'), 7.4, {"short", std::string(60, 'b')}},
      {std::string(60, 'c') + std::string(40, 'd'), 6.0, {"short", std::string(60, 'c'), std::string(40, 'd')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widest.size());
    printer.jobs.clear();
    print(crlf_lines({"short", c.widest}));
    ASSERT_EQ(printer.jobs.size(), 1u);
    // 7.4 has no exact binary form, so the size is compared with a tolerance.
    EXPECT_NEAR(printer.jobs.front().points, c.points, 1e-9);
    EXPECT_EQ(texts(), c.texts);
  }
}

TEST_F(PrintTab, TabLineIsNotSplitAcrossPages) {
  // A track header of three lines, then tab lines of nine rows each: on pages of
  // 23 rows the empty line on row 14 is 9 rows from the foot and does not end the
  // page, but the second tab line (rows 15 to 23) moves to the next page whole.
  printer.text_area = PageSize{240, 23 * 12};
  std::vector<std::string> lines = {"Track 1:", "Name: Lead.", "Time Signature: 4/4.", ""};
  for (int tab_line = 1; tab_line <= 3; ++tab_line) {
    for (int row = 1; row <= 9; ++row) lines.push_back("t" + std::to_string(tab_line) + " row " + std::to_string(row));
    lines.push_back("");
  }
  print(crlf_lines(lines));
  const std::vector<Row> printed = rows();
  const auto where = [&printed](const std::string& text) {
    for (const Row& row : printed)
      if (row.text == text) return row;
    // No row has page -1, so a missing text fails the comparison and is named in the output.
    return Row{-1, -1, text};
  };
  // The header takes rows 1 to 3, its empty line row 4 and the first tab line rows 5 to 13. The
  // second would need row 23, but the last row is 22, so it starts page 1 on rows 0 to 8. After an
  // empty row 9 the third starts on row 10.
  EXPECT_EQ(where("Track 1:"), (Row{0, 1, "Track 1:"}));
  EXPECT_EQ(where("t1 row 9"), (Row{0, 13, "t1 row 9"}));
  EXPECT_EQ(where("t2 row 1"), (Row{1, 0, "t2 row 1"}));
  EXPECT_EQ(where("t2 row 9"), (Row{1, 8, "t2 row 9"}));
  EXPECT_EQ(where("t3 row 1"), (Row{1, 10, "t3 row 1"}));
}

TEST_F(PrintTab, NoTemporaryFile) {
  // file() only builds the path and nothing is written there, so the print must stop before the
  // dialog and the wait cursor.
  print_tab_file(printer, ui, folder.file("fretzxx.tmp"), 0);
  EXPECT_EQ(messages, (std::vector<std::string>{"No TAB to Print."}));
  EXPECT_TRUE(printer.dialog_calls.empty());
  EXPECT_TRUE(cursors.empty());
}

TEST_F(PrintTab, TrackNotInTheFileShowsNoDialog) {
  // Two separators make tracks 1 and 2, so 3 is the first number that is not there.
  const std::string two_tracks = "report\r\n" + separator + "t1\r\n" + separator + "t2\r\n";
  const int fds = open_files();
  print(two_tracks, 3);
  EXPECT_EQ(messages, (std::vector<std::string>{"Can't find track 3 to print."}));
  EXPECT_TRUE(printer.dialog_calls.empty());
  EXPECT_TRUE(printer.jobs.empty());
  // The file has been opened to look for the track and must be closed on this early way out as
  // well.
  EXPECT_EQ(open_files(), fds);

  messages.clear();
  print("no tracks at all\r\n", 1);
  EXPECT_EQ(messages, (std::vector<std::string>{"Can't find track 1 to print."}));
  EXPECT_TRUE(printer.dialog_calls.empty());
}

TEST_F(PrintTab, DialogThatGivesNoPrinter) {
  struct Case {
    DialogScript script;
    const char* message;
  };
  // A cancel, two failures whose codes appear in the message in hexadecimal, and a dialog that is
  // confirmed but names no printer.
  const Case cases[] = {
      {{DialogScript::Outcome::cancel, 0, {}}, "Print Canceled."},
      {{DialogScript::Outcome::fail, printer_not_found, {}}, "Setup Error 100b."},
      {{DialogScript::Outcome::fail, dialog_failure, {}}, "Setup Error ffff."},
      {{DialogScript::Outcome::confirm, 0, std::nullopt}, "Unable to Print, no Device Name."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    messages.clear();
    printer.dialog_scripts = {c.script};
    const int fds = open_files();
    print("a line\r\n");
    EXPECT_EQ(messages, (std::vector<std::string>{c.message}));
    EXPECT_TRUE(printer.jobs.empty());
    // None of these outcomes may leave a choice behind for the next print.
    EXPECT_FALSE(printer.printer_prepared());
    EXPECT_TRUE(cursors.empty());
    EXPECT_EQ(open_files(), fds);
  }
}

TEST_F(PrintTab, PrintDialogForm) {
  // No script is set here, so the dialog is confirmed with the recording printer's own name.
  print("a line\r\n");
  ASSERT_EQ(printer.dialog_calls.size(), 1u);
  const DialogCall& call = printer.dialog_calls.front();
  EXPECT_EQ(call.form, PrintDialogForm::print);
  EXPECT_EQ(call.owner, printer.owner());
  EXPECT_FALSE(call.names);  // the default printer
  ASSERT_TRUE(printer.jobs.front().names);
  EXPECT_EQ(printer.jobs.front().names->device, "Recording Printer");
  // The choice outlasts the job, so that the next print dialog can open on it.
  EXPECT_TRUE(printer.printer_prepared());
}

TEST_F(PrintTab, JobFailuresReleaseJobAndFile) {
  struct Case {
    const char* what;
    JobFaults faults;
    TextMetrics metrics;
    const char* message;
    // True when the failure comes after the wait cursor was switched on, which then has to be
    // switched off again.
    bool waited;
  };
  const TextMetrics normal{10, 8, 2, 6};
  // The call numbers count from 1. The 45 lines fill three pages, so end_page_call 3 hits the last
  // one; with fewer lines that fault would never happen. A line height of 0 is reported like a
  // text area that cannot be read, as no number of rows follows from it.
  const Case cases[] = {
      {"start", {.start_document = true}, normal, "Can't start printing.", false},
      {"text area", {.text_area = true}, normal, "Can't retrieve print PageSize.", false},
      {"no line height", {}, TextMetrics{0, 0, 0, 6}, "Can't retrieve print PageSize.", false},
      {"end of the first page", {.end_page_call = 1}, normal, "Couldn't output NEWFRAME.", true},
      {"end of the last page", {.end_page_call = 3}, normal, "Couldn't output NEWFRAME.", true},
      {"draw", {.draw_call = 5}, normal, "Couldn't output tabulature text.", true},
      {"end document", {.end_document = true}, normal, "Couldn't Print Document.", true},
  };
  const std::string file = crlf_lines(numbered_lines(45));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    cursors.clear();
    printer.jobs.clear();
    printer.faults = c.faults;
    printer.metrics = c.metrics;
    const int fds = open_files();
    print(file);
    EXPECT_EQ(messages, (std::vector<std::string>{c.message}));
    EXPECT_EQ(cursors, (c.waited ? std::vector<bool>{true, false} : std::vector<bool>{}));
    EXPECT_EQ(printer.live_jobs, 0);
    EXPECT_EQ(open_files(), fds);
    ASSERT_EQ(printer.jobs.size(), 1u);
    // The job was made in every case but never completed, even when ending the document is the
    // step that fails.
    EXPECT_FALSE(printer.jobs.front().ended);
  }
}

TEST_F(PrintTab, JobThatCannotBeMade) {
  // Here no job exists at all, yet the message is the same as for a job that does not start.
  printer.fail_create_job = true;
  print("a line\r\n");
  EXPECT_EQ(messages, (std::vector<std::string>{"Can't start printing."}));
  EXPECT_TRUE(cursors.empty());
}

TEST_F(PrintTab, SetupCancelIsSilentFailureIsReported) {
  // Scripts are used up in order, one for each dialog: the first setup is cancelled, the second
  // fails.
  printer.dialog_scripts = {{DialogScript::Outcome::cancel, 0, {}}, {DialogScript::Outcome::fail, dialog_failure, {}}};
  print_setup(printer, ui);
  EXPECT_TRUE(messages.empty());
  print_setup(printer, ui);
  EXPECT_EQ(messages, (std::vector<std::string>{"Setup Error ffff."}));
  EXPECT_FALSE(printer.printer_prepared());
  ASSERT_EQ(printer.dialog_calls.size(), 2u);
  EXPECT_EQ(printer.dialog_calls[0].form, PrintDialogForm::setup);
}

TEST_F(PrintTab, SetupChoiceIsReusedByTheNextPrint) {
  const PrinterNames office{"native", "Office Laser", ""};
  const PrinterNames pdf{"pdf", "PDF", "/tmp/out.pdf"};
  printer.dialog_scripts = {{DialogScript::Outcome::confirm, 0, office},   // setup
                            {DialogScript::Outcome::confirm, 0, office},   // print
                            {DialogScript::Outcome::confirm, 0, pdf},      // print, another printer
                            {DialogScript::Outcome::confirm, 0, pdf},      // print
                            {DialogScript::Outcome::cancel, 0, {}},        // setup
                            {DialogScript::Outcome::confirm, 0, office}};  // print
  print_setup(printer, ui);
  EXPECT_TRUE(printer.printer_prepared());
  print("x\r\n");
  print("x\r\n");
  print("x\r\n");
  print_setup(printer, ui);
  print("x\r\n");

  const std::vector<DialogCall>& calls = printer.dialog_calls;
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_FALSE(calls[0].names);       // setup starts from the default printer
  // The names are optional, and an empty optional never equals a value, so this also checks that a
  // choice was passed.
  EXPECT_EQ(calls[1].names, office);  // the print dialog opens on the setup choice
  EXPECT_EQ(calls[1].form, PrintDialogForm::print);
  EXPECT_EQ(calls[2].names, office);  // and then on the last print's choice
  EXPECT_EQ(calls[3].names, pdf);
  EXPECT_FALSE(calls[4].names);  // every setup starts again from the default
  EXPECT_FALSE(calls[5].names);  // a cancelled setup has cleared the choice
  // Setups make no job, so the indexes differ from those of the calls: jobs[0] belongs to calls[1]
  // and jobs[2] to calls[3].
  ASSERT_EQ(printer.jobs.size(), 4u);
  EXPECT_EQ(printer.jobs[0].names, office);
  EXPECT_EQ(printer.jobs[2].names, pdf);
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace fretwright::win
