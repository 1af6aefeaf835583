/*
 * Pins down what a batch tells its user: one JSON line for each file in a report, and a progress
 * bar. A FileOutcome is turned into text by report_line, and ReportFile puts that text and a
 * newline into the file. The calls go open, add for each outcome, then finish; open and finish
 * return false on failure and explain it in the error string passed to them.
 */
#include "fretwright/batch_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fretwright/batch_progress.h"
#include "tests/fretwright/batch_test_support.h"

namespace fretwright::batch {
namespace {

TEST(BatchReport, OneJsonObjectALine) {
  FileOutcome ok;
  // Quotes in both paths must come out escaped, or the line would no longer parse as JSON.
  ok.input = "songs/a \"b\".mid";
  ok.output = "a \"b\".musicxml";
  ok.parts = 2;
  ok.notes = 1234;
  ok.hard_violations = 3;
  ok.avoidable_violations = 1;
  ok.warnings = 4;
  // Seconds are printed with six decimals, so 0.0125 becomes 0.012500.
  ok.seconds = 0.0125;
  EXPECT_EQ(report_line(ok),
            "{\"path\":\"songs/a \\\"b\\\".mid\",\"output\":\"a \\\"b\\\".musicxml\",\"status\":\"ok\",\"parts\":2,"
            "\"notes\":1234,\"hard_violations\":3,\"avoidable_violations\":1,\"warnings\":4,\"seconds\":0.012500,"
            "\"message\":\"\"}");

  FileOutcome failed;
  // A lone E9 byte is not valid UTF-8. In path it is read as Latin-1 and written as C3 A9, which
  // loses the real file name, so path_bytes adds the original bytes in hex: 63 61 66 e9 and so on.
  failed.input = "caf\xE9 \\.mid";
  failed.status = FileStatus::failed;
  failed.message = "tab\there";
  const std::string line = report_line(failed);
  EXPECT_NE(line.find("\"path\":\"caf\xC3\xA9 \\\\.mid\",\"path_bytes\":\"636166e9205c2e6d6964\""), std::string::npos)
      << line;
  EXPECT_NE(line.find("\"status\":\"failed\""), std::string::npos);
  EXPECT_NE(line.find("\"message\":\"tab\\u0009here\""), std::string::npos) << line;

  FileOutcome skipped;
  skipped.status = FileStatus::skipped;
  EXPECT_NE(report_line(skipped).find("\"status\":\"skipped\""), std::string::npos);
}

// Each line is there as soon as its file is done: a batch killed later keeps them.
TEST(BatchReport, WritesEachLineAsItsFileFinishes) {
  testing::ScratchFolder scratch("report");
  // The file starts with old content, which must be gone once the first line is written.
  const std::filesystem::path path = scratch.add("report.jsonl", "earlier\n");
  std::string error;
  ReportFile report;
  ASSERT_TRUE(report.open(path, error)) << error;
  report.add(FileOutcome{});
  // Read before finish is called: the line must already be in the file, not in a buffer.
  EXPECT_EQ(testing::read_all(path), report_line(FileOutcome{}) + "\n");
  report.add(FileOutcome{});
  ASSERT_TRUE(report.finish(error)) << error;
  const std::string written = testing::read_all(path);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2);
  // The default iterator is the end, so this counts the folder's entries: the report alone, with
  // no temporary beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);
  EXPECT_FALSE(ReportFile().open(scratch.path(), error));
  EXPECT_NE(error.find("it is a folder"), std::string::npos) << error;
}

// A full device of the test's own: written into, never replaced, and its failure reported.
TEST(BatchReport, AFullDeviceStaysADeviceAndTheFailureShows) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  testing::ScratchFolder scratch("report-device");
  const std::filesystem::path full = scratch.path() / "full";
  // The node lies in the scratch folder, so code that replaced it by a rename would destroy only
  // the test's own device.
  ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0) << std::strerror(errno);
  std::string error;
  ReportFile report;
  ASSERT_TRUE(report.open(full, error)) << error;
  // add returns nothing to check, so the failed write has to be remembered until finish.
  report.add(FileOutcome{});
  EXPECT_FALSE(report.finish(error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::is_character_file(full));
}

TEST(BatchProgress, BarShowsDoneRateAndTimeLeft) {
  // With no time elapsed there is no rate to divide by, so rate and time left are dropped.
  EXPECT_EQ(progress_line(0, 10, 0), "[------------------------------] 0/10 files");
  // 50 of 200 fills 7.5 of the 30 cells, rounded down to 7. 50 files in 10 s is 5.0 a second, and
  // the 150 left at that rate take 30 s.
  EXPECT_EQ(progress_line(50, 200, 10), "[#######-----------------------] 50/200 files  5.0 files/s  0:30 left");
  EXPECT_EQ(progress_line(200, 200, 100), "[##############################] 200/200 files  2.0 files/s  0:00 left");
  // The escape byte and the newline each become "?", so a file name cannot drive the terminal; the
  // "[2J" after the escape is ordinary text and stays.
  EXPECT_EQ(printable("a\x1b[2Jb\n"), "a?[2Jb?");
}

}  // namespace
}  // namespace fretwright::batch
