/*
 * Runs the batch engine with a fake converter, so that scheduling, error handling and file
 * replacement are tested without any MIDI. convert_all hands each item's input to the converter
 * with a DocumentOutput; the converter streams its document through that, and the finished
 * FileOutcome goes to the Collect observer while the totals come back as a BatchSummary. A shared
 * atomic flag stops the batch. The later tests call write_complete_file and
 * remove_stale_temporaries directly, to check what is left on disk after failures.
 */
#include "fretwright/batch_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "fretwright/batch_output.h"
#include "tests/fretwright/batch_test_support.h"

namespace fretwright::batch {
namespace {

namespace fs = std::filesystem;
using testing::read_all;
using testing::ScratchFolder;

// Keeps a copy of each outcome in order of arrival. The vector has no lock, so this relies on
// file_done calls not overlapping, however many jobs run.
class Collect : public BatchObserver {
 public:
  void file_done(const FileOutcome& outcome) override { outcomes.push_back(outcome); }
  std::vector<FileOutcome> outcomes;
};

// The document is the input's content reversed; "broken" inputs fail, "throw" ones throw.
bool fake_convert(const fs::path& input, const DocumentOutput& output, FileOutcome& outcome) {
  // read_all gives an empty string for a file it cannot open, and substr(2) below throws on an
  // empty document, so a missing input has to be caught first.
  if (!fs::exists(input)) {
    outcome.message = "cannot open";
    return false;
  }
  const std::string content = read_all(input);
  // Thrown, not returned: the runner has to catch it on its worker and put the exception's text
  // into the outcome's message.
  if (content == "throw") throw std::runtime_error("converter threw");
  if (content == "broken") {
    outcome.message = "not a Standard MIDI File";
    return false;
  }
  outcome.parts = 1;
  outcome.notes = static_cast<long>(content.size());
  // In two pieces, as a writer hands them on.
  const std::string document(content.rbegin(), content.rend());
  // The && stops after a refused piece. The pieces are views into the local document, so the
  // output must use them before this function returns.
  return output([&](const score::ByteSink& sink) {
    return sink(std::string_view(document).substr(0, 2)) && sink(std::string_view(document).substr(2));
  });
}

// Makes inputs with failures at known places: numbers ending in 3 are broken, those ending in 7
// throw. A count of 40 gives 4 of each and 32 good ones, spread over three output folders.
std::vector<BatchItem> items_in(const ScratchFolder& scratch, int count) {
  std::vector<BatchItem> items;
  for (int i = 0; i < count; ++i) {
    const std::string name = "in/f" + std::to_string(i) + ".mid";
    const std::string content = i % 10 == 3 ? "broken" : i % 10 == 7 ? "throw" : "song " + std::to_string(i);
    items.push_back(
        {scratch.add(name, content), "sub" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt", {}});
  }
  return items;
}

std::vector<fs::path> files_under(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(folder));
  }
  return files;
}

TEST(BatchRunner, EveryFileIsConvertedAndBrokenOnesDoNotStopTheBatch) {
  // One job is the serial case, and 64 is more jobs than the 42 items.
  for (int jobs : {1, 4, 64}) {
    ScratchFolder scratch("runner");
    std::vector<BatchItem> items = items_in(scratch, 40);
    items.push_back({scratch.path() / "in/gone.mid", "gone.txt", {}});
    // An item that arrives with an error must be reported as failed and not converted, although
    // its input f0.mid is good.
    items.push_back({scratch.path() / "in/f0.mid", {}, "another input has the same output"});
    Collect seen;
    const std::atomic<bool> stop{false};
    const BatchSummary summary = convert_all(items, {scratch.path() / "out", jobs, false}, fake_convert, stop, seen);
    // 40 items less 4 broken and 4 throwing leave 32. Those 8, the missing file and the item with
    // a preset error make 10 failures.
    EXPECT_EQ(summary.ok, 32);
    EXPECT_EQ(summary.failed, 10);
    EXPECT_EQ(summary.not_started, 0);
    ASSERT_EQ(seen.outcomes.size(), items.size());
    for (const FileOutcome& outcome : seen.outcomes) {
      // Outcomes may arrive in any order, so the expected result is worked out again from each
      // input's content.
      const std::string content = read_all(outcome.input);
      if (outcome.status == FileStatus::ok) {
        EXPECT_EQ(read_all(scratch.path() / "out" / outcome.output), std::string(content.rbegin(), content.rend()));
        EXPECT_GE(outcome.seconds, 0);
      } else if (content == "broken") {
        EXPECT_EQ(outcome.message, "not a Standard MIDI File");
      } else if (content == "throw") {
        EXPECT_EQ(outcome.message, "converter threw");
      } else {
        EXPECT_FALSE(outcome.message.empty());
      }
    }
    // Exactly the good documents exist: a failed item leaves neither a partial output nor a
    // temporary.
    EXPECT_EQ(files_under(scratch.path() / "out").size(), 32u) << "jobs " << jobs;
  }
}

TEST(BatchRunner, ResumeSkipsOutputsNewerThanTheirInput) {
  ScratchFolder scratch("resume");
  std::vector<BatchItem> items = {{scratch.add("a.mid", "aa"), "a.txt", {}}, {scratch.add("b.mid", "bb"), "b.txt", {}}};
  const std::atomic<bool> stop{false};
  Collect first;
  // The output folder does not exist yet, so resume finds nothing to skip and both files are
  // written.
  convert_all(items, {scratch.path() / "out", 2, true}, fake_convert, stop, first);
  // b changes after its output was written: only b is converted again.
  fs::last_write_time(items[1].input, fs::last_write_time(scratch.path() / "out/b.txt") + std::chrono::seconds(5));
  // A fresh collector, so that the checks below see the second run alone.
  Collect second;
  const BatchSummary summary = convert_all(items, {scratch.path() / "out", 2, true}, fake_convert, stop, second);
  EXPECT_EQ(summary.skipped, 1);
  EXPECT_EQ(summary.ok, 1);
  for (const FileOutcome& outcome : second.outcomes) {
    EXPECT_EQ(outcome.status, outcome.input.filename() == "a.mid" ? FileStatus::skipped : FileStatus::ok);
  }
}

TEST(BatchRunner, NoFileStartsOnceStopIsSetAndNoTemporaryRemains) {
  ScratchFolder scratch("stop");
  const std::vector<BatchItem> items = items_in(scratch, 200);
  std::atomic<bool> stop{false};
  std::atomic<int> started{0};
  const Converter stop_after_some = [&](const fs::path& input, const DocumentOutput& output, FileOutcome& outcome) {
    // The file that starts as the 20th sets the flag from inside a worker, while other workers are
    // still busy.
    if (++started == 20) stop = true;
    // The pause keeps conversions in flight when the flag goes up, so the test also covers files
    // that are already under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return fake_convert(input, output, outcome);
  };
  Collect seen;
  const BatchSummary summary = convert_all(items, {scratch.path() / "out", 4, false}, stop_after_some, stop, seen);
  EXPECT_GT(summary.not_started, 150);
  // 20 starts plus one more for each of the 4 jobs gives 24. At least 176 of the 200 files then
  // stay unstarted, well above the 150 asked for.
  EXPECT_LE(started.load(), 24);
  // Each file that was started is still reported, and those never started are only counted in the
  // summary.
  EXPECT_EQ(static_cast<int>(seen.outcomes.size()), started.load());
  for (const fs::path& file : files_under(scratch.path() / "out")) {
    // Temporaries are recognised by their leading dot, which none of the outputs here has.
    EXPECT_NE(file.filename().string().front(), '.') << "temporary left: " << file;
  }
}

TEST(BatchRunner, AFailedWriteLeavesNothingBehind) {
  ScratchFolder scratch("write");
  // A regular file named taken makes it impossible to create the folder taken for x.txt.
  scratch.add("out/taken", "a file where a folder should be");
  std::string error;
  EXPECT_FALSE(write_complete_file(scratch.path() / "out/taken/x.txt", "bytes", 0, error));
  EXPECT_NE(error.find("cannot create folder"), std::string::npos) << error;
  fs::create_directories(scratch.path() / "out/folder");
  // Here the parent folder is fine but the output's own name is a folder, so the failure must also
  // clean up any temporary.
  fs::create_directories(scratch.path() / "out/dir.txt");
  EXPECT_FALSE(write_complete_file(scratch.path() / "out/dir.txt", "bytes", 0, error));
  // Only regular files are counted, so the one left is out/taken itself.
  EXPECT_EQ(files_under(scratch.path() / "out").size(), 1u);
  EXPECT_TRUE(write_complete_file(scratch.path() / "out/folder/y.txt", "bytes", 3, error));
  EXPECT_EQ(read_all(scratch.path() / "out/folder/y.txt"), "bytes");
  // 255 bytes is the usual limit for a file name. A temporary name made by adding to this one
  // would be too long to create.
  const std::string longest(255, 'n');
  EXPECT_TRUE(write_complete_file(scratch.path() / "out/folder" / longest, "long", 3, error)) << error;
  EXPECT_EQ(files_under(scratch.path() / "out/folder").size(), 2u);
}

// A link, a FIFO or a device where an output goes is written neither through
// nor over; a regular file there is replaced.
TEST(BatchRunner, OnlyARegularFileIsReplacedByAnOutput) {
  ScratchFolder scratch("not-regular");
  const fs::path elsewhere = scratch.add("elsewhere.txt", "keep");
  fs::create_directories(scratch.path() / "out");
  fs::create_symlink(elsewhere, scratch.path() / "out/link.txt");
  ASSERT_EQ(::mkfifo((scratch.path() / "out/pipe.txt").c_str(), 0600), 0);
  std::vector<std::string> names = {"link.txt", "pipe.txt"};
  // Making a device node needs root. For other users the device case drops out and the link and
  // the FIFO are still tested.
  if (::geteuid() == 0 && ::mknod((scratch.path() / "out/null.txt").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0)
    names.push_back("null.txt");
  std::string error;
  for (const std::string& name : names) {
    // Nobody reads the pipe, so an ordinary open for writing would hang here; the kind of file has
    // to be checked first.
    EXPECT_FALSE(write_complete_file(scratch.path() / "out" / name, "bytes", 0, error)) << name;
    EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
  }
  EXPECT_TRUE(fs::is_symlink(scratch.path() / "out/link.txt"));
  // The link's target must be untouched: a write through the link would have changed it.
  EXPECT_EQ(read_all(elsewhere), "keep");
  EXPECT_TRUE(fs::is_fifo(scratch.path() / "out/pipe.txt"));
  if (names.size() == 3) {
    EXPECT_TRUE(fs::is_character_file(scratch.path() / "out/null.txt"));
  }
  scratch.add("out/plain.txt", "old");
  EXPECT_TRUE(write_complete_file(scratch.path() / "out/plain.txt", "new", 0, error)) << error;
  EXPECT_EQ(read_all(scratch.path() / "out/plain.txt"), "new");
}

// The temporaries of a process that has ended go; those of a live one stay.
TEST(BatchRunner, StaleTemporariesOfEndedProcessesAreRemoved) {
  ScratchFolder scratch("stale");
  // The child exits at once and is waited for, which yields the process id of a process that has
  // ended.
  const pid_t ended = ::fork();
  // _exit skips the exit handlers and buffered output that the child inherited from the test
  // program.
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  const std::string dead = std::to_string(ended);
  // The parent process is alive and is not this process, so its temporaries must count as in use.
  const std::string live = std::to_string(::getppid());
  // The form is a leading dot, the output's name, ".part-", the process id, "-" and a number, with
  // ".report" allowed at the end. One lies in a subfolder, so the search must go down.
  const std::vector<std::string> gone = {"sub/.a.musicxml.part-" + dead + "-0", ".r.jsonl.part-" + dead + "-3.report"};
  // Each of these misses one condition: the process is alive, the leading dot is missing, the last
  // part is not a number, or there is no ".part-" at all.
  const std::vector<std::string> kept = {".b.musicxml.part-" + live + "-1", "c.musicxml.part-" + dead + "-0",
                                         ".d.part-" + dead + "-x", "e.musicxml"};
  for (const std::string& name : gone) scratch.add(name);
  for (const std::string& name : kept) scratch.add(name);
  EXPECT_EQ(remove_stale_temporaries(scratch.path()), 2);
  for (const std::string& name : gone) EXPECT_FALSE(fs::exists(scratch.path() / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(scratch.path() / name)) << name;
}

}  // namespace
}  // namespace fretwright::batch
