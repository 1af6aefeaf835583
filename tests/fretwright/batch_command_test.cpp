// fretwright batch as a user runs it: the program as a child process.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/fretwright/batch_test_support.h"

namespace fretwright::testing {
namespace {

namespace fs = std::filesystem;

// What a finished program left behind. The status is its exit code, or 128 plus the signal number
// when a signal ended it.
struct ProgramRun {
  int status = -1;
  std::string output;
  std::string errors;
};

// The program's address space limited to `megabytes`.
std::function<void()> memory_limit(rlim_t megabytes) {
  // The limit has to be set in the child, since in the test process it would bind the tests
  // themselves; it survives the exec. The shift turns megabytes into bytes: 150 becomes 157286400.
  // Setting the hard limit too keeps an unprivileged program from raising it again.
  return [megabytes] {
    const struct rlimit limit = {megabytes << 20, megabytes << 20};
    ::setrlimit(RLIMIT_AS, &limit);
  };
}

// Each test gets its own fixture and so its own scratch folder, which holds the sources, the
// outputs and the program's three standard streams. Tests start the program through run(), or
// start it themselves when they must send it a signal, and then look at the files it left.
class BatchCommand : public ::testing::Test {
 protected:
  // Every run ends within a minute: a hang fails the test with status -2.
  ProgramRun run(const std::vector<std::string>& args, const std::string& input = "",
                 const std::function<void()>& in_child = {}) {
    // Input comes from a file even when it is empty, so a program that reads it meets the end at
    // once instead of waiting for a terminal.
    const fs::path in = scratch_.add("stdin.txt", input);
    const pid_t pid = start_program(FRETWRIGHT_PROGRAM, args, in, scratch_.path() / "stdout.txt",
                                    scratch_.path() / "stderr.txt", in_child);
    ProgramRun result;
    result.status = wait_at_most(pid, 60);
    // Both files are read only after the wait, when the program no longer writes to them. They lie
    // beside the output folder, so files_under("out") does not count them.
    result.output = read_all(scratch_.path() / "stdout.txt");
    result.errors = read_all(scratch_.path() / "stderr.txt");
    return result;
  }
  std::string at(const char* relative) const { return (scratch_.path() / relative).string(); }

  // Jobs finish in any order, so the lines are sorted to give tests fixed positions; in these
  // reports that orders them by source path. A last line without its newline counts as a line too.
  std::vector<std::string> report_lines(const char* relative) const {
    std::vector<std::string> lines;
    std::istringstream in(read_all(scratch_.path() / relative));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  // Names are relative to the folder and sorted, and hidden files are included, so a temporary
  // left behind shows up in the comparison. The iterator throws if the folder does not exist,
  // which fails the test.
  std::vector<std::string> files_under(const char* relative) const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(scratch_.path() / relative)) {
      if (entry.is_regular_file())
        files.push_back(entry.path().lexically_relative(scratch_.path() / relative).string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  ScratchFolder scratch_{"batch"};
};

TEST_F(BatchCommand, ReportsEveryFileAndABrokenOneFailsAlone) {
  scratch_.add("in/one.mid", guitar_song(8));
  scratch_.add("in/sub/two.MID", guitar_song(16));
  scratch_.add("in/sub/broken.mid", "MThd but not really");
  scratch_.add("in/notes.txt", "not a source");
  // The jobs run three at a time, and options stand on both sides of the source folder to show
  // that their order is free.
  const ProgramRun result =
      run({"batch", "--format", "json", "-j", "3", at("in"), "--out", at("out"), "--report", at("r.jsonl")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_NE(result.errors.find("in/sub/broken.mid: "), std::string::npos) << result.errors;
  // One newline means one message: the good files and the skipped notes.txt add nothing to the
  // errors.
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
  EXPECT_EQ(files_under("out"), (std::vector<std::string>{"one.json", "sub/two.json"}));

  const std::vector<std::string> lines = report_lines("r.jsonl");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("\"output\":\"one.json\",\"status\":\"ok\",\"parts\":1,\"notes\":8,\"hard_violations\":0,"
                          "\"avoidable_violations\":0,"),
            std::string::npos)
      << lines[0];
  // Sorted by path, sub/broken.mid comes before sub/two.MID. A failed file still names the output
  // it would have had, although files_under found none.
  EXPECT_NE(lines[1].find("broken.mid\",\"output\":\"sub/broken.json\",\"status\":\"failed\",\"parts\":0"),
            std::string::npos)
      << lines[1];
  EXPECT_NE(lines[2].find("\"status\":\"ok\",\"parts\":1,\"notes\":16,"), std::string::npos) << lines[2];
}

TEST_F(BatchCommand, ResumeConvertsOnlyWhatChanged) {
  const fs::path a = scratch_.add("in/a.mid", guitar_song(4));
  scratch_.add("in/b.mid", guitar_song(5));
  ASSERT_EQ(run({"batch", at("in"), "--out", at("out"), "--format", "text"}).status, 0);
  // The source is dated two seconds after its output instead of sleeping; two seconds is enough
  // even where file times are coarse. Its bytes stay the same, so the time alone makes it count as
  // changed.
  fs::last_write_time(a, fs::last_write_time(at("out/a.txt")) + std::chrono::seconds(2));
  const ProgramRun again =
      run({"batch", "--resume", at("in"), "--out", at("out"), "--format", "text", "--report", at("r.jsonl")});
  // A skipped file is no failure, so the status stays 0.
  EXPECT_EQ(again.status, 0);
  const std::vector<std::string> lines = report_lines("r.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("a.txt\",\"status\":\"ok\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("b.txt\",\"status\":\"skipped\""), std::string::npos) << lines[1];
}

TEST_F(BatchCommand, PathsFromStandardInputAreOnlyEverPaths) {
  const std::string song = guitar_song(4);
  // Each name would do harm or break if it were split at spaces, passed to a shell, taken as an
  // option or required to be UTF-8: the lone byte E9 is not valid UTF-8.
  const std::vector<std::string> names = {"with space.mid", "a&b;$(touch pwned).mid", "quote's \"x\".mid", "-dash.mid",
                                          "caf\xE9.mid"};
  std::string list;
  for (const std::string& name : names) list += scratch_.add("deep/in/" + name, song).string() + "\n";
  // The dots lead out of deep/in to outside.mid in the scratch folder. They must be resolved
  // before the output is named: outputs follow the sources' common folder, so this one becomes
  // outside.json and stays within out.
  list += at("deep/in/../../outside.mid") + "\n";
  scratch_.add("outside.mid", song);
  const ProgramRun result = run({"batch", "-", "--out", at("out"), "--format", "json"}, list);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(files_under("out"),
            (std::vector<std::string>{"deep/in/-dash.json", "deep/in/a&b;$(touch pwned).json", "deep/in/caf\xE9.json",
                                      "deep/in/quote's \"x\".json", "deep/in/with space.json", "outside.json"}));
  // The child inherits the test's working folder, so a shell that ran the touch would have left
  // the file there.
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(BatchCommand, UsageErrorsEndWithStatusTwo) {
  scratch_.add("in/a.mid", guitar_song(2));
  // In order: no output folder, no source, zero jobs, an option without its value, an unknown
  // option and an unknown format.
  const std::vector<std::vector<std::string>> cases = {
      {"batch", at("in")},
      {"batch", "--out", at("out")},
      {"batch", at("in"), "--out", at("out"), "-j", "0"},
      {"batch", at("in"), "--out", at("out"), "-j"},
      {"batch", at("in"), "--out", at("out"), "--bogus"},
      {"batch", at("in"), "--out", at("out"), "--format", "pdf"},
  };
  for (const auto& args : cases) {
    const ProgramRun result = run(args);
    EXPECT_EQ(result.status, 2) << args.back();
    EXPECT_NE(result.errors.find("fretwright batch: "), std::string::npos) << result.errors;
  }
  // Wrong usage is refused before anything is created. This check has to come before the last run
  // below, whose arguments are well formed and which may create the folder.
  EXPECT_FALSE(fs::exists(at("out")));
  EXPECT_EQ(run({"batch", "--help"}).status, 0);
  // A source that does not exist is a failure of the batch, status 1, not wrong usage.
  EXPECT_EQ(run({"batch", at("missing"), "--out", at("out")}).status, 1);
}

// Several MusicXML documents at once: the XML library is set up before its
// first two users (a race in its tables at the first documents of a run
// crashed one batch in ten to twenty under the sanitizers).
TEST_F(BatchCommand, MusicXmlIsWrittenInParallel) {
  for (int i = 0; i < 16; ++i) scratch_.add("in/f" + std::to_string(i) + ".mid", guitar_song(2));
  // One run can miss a race, so the batch is repeated with a job for each file. At one crash in
  // ten, eight runs show it with a chance of 1 - 0.9^8, about 57 percent; at one in twenty, about
  // 34.
  for (int run_number = 0; run_number < 8; ++run_number) {
    const ProgramRun result = run({"batch", "-j", "16", at("in"), "--out", at("out")});
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(files_under("out").size(), 16u);
  }
}

// A FIFO or a device named as a source fails at once with its reason; the
// batch goes on and ends.
TEST_F(BatchCommand, SpecialFilesNamedAreRefusedUnread) {
  scratch_.add("in/good.mid", guitar_song(4));
  // Opening a FIFO that has no writer blocks, so a program that tried to read this one would hang
  // until run() gives up.
  ASSERT_EQ(::mkfifo(at("in/pipe.mid").c_str(), 0600), 0);
  std::vector<std::string> args = {"batch", "--format", "json", at("in/pipe.mid"), at("in/good.mid")};
  // On Linux, device 1, 5 is the endless zero device, which would never reach its end. Making it
  // needs root; elsewhere, or if mknod fails, the test goes on with the FIFO alone.
  const bool device = ::geteuid() == 0 && ::mknod(at("in/zero.mid").c_str(), S_IFCHR | 0666, ::makedev(1, 5)) == 0;
  if (device) args.push_back(at("in/zero.mid"));
  // Adds --out and --report, each followed by a path of the same name in the scratch folder.
  for (const std::string more : {"out", "report"}) {
    args.push_back("--" + more);
    args.push_back(at(more.c_str()));
  }
  const ProgramRun result = run(args);
  EXPECT_EQ(result.status, 1) << result.errors;
  EXPECT_NE(result.errors.find("pipe.mid: cannot read a FIFO; only files are read"), std::string::npos)
      << result.errors;
  if (device) {
    EXPECT_NE(result.errors.find("zero.mid: cannot read a device"), std::string::npos) << result.errors;
  }
  EXPECT_EQ(files_under("out"), std::vector<std::string>{"good.json"});
  // A refused source has its line in the report as well, so the count is that of the sources
  // named.
  EXPECT_EQ(report_lines("report").size(), device ? 3u : 2u);
}

// The report never destroys what it names: a source file is refused and left
// whole, a device of the test's own stays a device and its failure shows.
TEST_F(BatchCommand, TheReportNeverReplacesWhatItNames) {
  const std::string song = guitar_song(4);
  scratch_.add("rs/a.mid", song);
  scratch_.add("rs/b.mid", song);
  const ProgramRun over_source = run({"batch", at("rs"), "--out", at("out"), "--report", at("rs/b.mid")});
  EXPECT_EQ(over_source.status, 1);
  EXPECT_NE(over_source.errors.find("is the input"), std::string::npos) << over_source.errors;
  // The source named as the report must keep its exact bytes, not merely exist.
  EXPECT_EQ(read_all(at("rs/b.mid")), song);

  // The part above needs no rights and has already been checked; only the device part is skipped.
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  // On Linux, device 1, 7 is the full device: it can be opened, but each write fails for lack of
  // space, so the report fails only once it is written.
  ASSERT_EQ(::mknod(at("full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
  const ProgramRun full = run({"batch", at("rs"), "--out", at("out"), "--report", at("full")});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.errors.find("cannot write report"), std::string::npos) << full.errors;
  // Replacing the path by a finished temporary file would have turned the device into a regular
  // file.
  EXPECT_TRUE(fs::is_character_file(at("full")));
}

// Out of memory is a failure: no empty file, no "ok", and --resume tries the
// file again. The other file of the batch is converted.
TEST_F(BatchCommand, RunningOutOfMemoryFailsTheFileAndLeavesNothing) {
  if (sanitized) GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
  // Documents are streamed: only a file of many notes needs more memory than the limit.
  scratch_.add("in/held.mid", guitar_song(1800000));
  scratch_.add("in/small.mid", guitar_song(8));
  // One job at a time keeps the small file from sharing the limited memory with the large one and
  // failing with it.
  const std::vector<std::string> args = {"batch", "-j", "1", at("in"), "--out", at("out"), "--report", at("r.jsonl")};
  // The second pass shows that the failure left nothing that --resume takes for a finished output:
  // held.mid is tried again and fails in the same way.
  for (const char* pass : {"first", "resumed"}) {
    std::vector<std::string> these = args;
    if (std::string(pass) == "resumed") these.push_back("--resume");
    const ProgramRun result = run(these, "", memory_limit(150));
    EXPECT_EQ(result.status, 1) << pass << result.errors;
    EXPECT_NE(result.errors.find("held.mid: out of memory"), std::string::npos) << result.errors;
    EXPECT_EQ(files_under("out"), std::vector<std::string>{"small.musicxml"});
    const std::vector<std::string> lines = report_lines("r.jsonl");
    // Two lines after each pass: the report is written anew, not added to. Only the first, that of
    // held.mid, is checked, as small.mid may be converted or skipped.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"status\":\"failed\""), std::string::npos) << lines[0];
  }
}

// A file over a limit (what a job's memory would take, or the size read)
// fails with the figures, and the batch goes on.
TEST_F(BatchCommand, AFileOverALimitFailsAlone) {
  scratch_.add("in/long.mid", guitar_song(200000));
  scratch_.add("in/small.mid", guitar_song(8));
  struct Limit {
    const char* option;
    const char* value;
    const char* named;   // the file and the start of why
    const char* figure;  // the limit, and how to pass it
  };
  const Limit limits[] = {
      {"--memory", "16", "long.mid: would need about ", "MiB of memory, more than the 16 MiB allowed"},
      {"--max-input", "1", "long.mid: ", "more than the 1 MiB a MIDI file may have (--max-input MB reads larger ones)"},
  };
  for (const Limit& limit : limits) {
    // Each limit gets its own folder, such as out--memory, so an output of one run cannot pass for
    // an output of the other.
    const std::string out = std::string("out") + limit.option;
    const ProgramRun result = run({"batch", limit.option, limit.value, at("in"), "--out", at(out.c_str())});
    EXPECT_EQ(result.status, 1) << limit.option;
    EXPECT_NE(result.errors.find(limit.named), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find(limit.figure), std::string::npos) << result.errors;
    EXPECT_EQ(files_under(out.c_str()), std::vector<std::string>{"small.musicxml"});
  }
  // 16 is accepted above and 15 is wrong usage, which fixes the lowest value of --memory.
  EXPECT_EQ(run({"batch", "--memory", "15", at("in"), "--out", at("out")}).status, 2);
}

// Killed outright: the report keeps a line for every file done before, and
// the next run in the folder clears the temporaries the killed one left.
TEST_F(BatchCommand, AKilledBatchKeepsItsReportAndTheNextRunClearsItsTemporaries) {
  const std::string song = guitar_song(3000);
  for (int i = 0; i < 400; ++i) scratch_.add("in/f" + std::to_string(i) + ".mid", song);
  const pid_t pid =
      start_program(FRETWRIGHT_PROGRAM,
                    {"batch", "-j", "2", "--format", "json", at("in"), "--out", at("out"), "--report", at("r.jsonl")},
                    scratch_.add("stdin.txt"), at("stdout.txt"), at("stderr.txt"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waits for 20 lines, so the kill falls in the middle of the batch. This works only because
  // lines reach the file while the batch runs; the deadline keeps a stuck program from holding the
  // test forever.
  while (std::chrono::steady_clock::now() < deadline && report_lines("r.jsonl").size() < 20)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::kill(pid, SIGKILL);
  // SIGKILL cannot be caught, so the program gets no chance to tidy up; the status is 128 + 9 =
  // 137. The wait also reaps the child, whose process number would otherwise still be in use when
  // the next run starts.
  EXPECT_EQ(wait_for(pid), 128 + SIGKILL);
  const std::vector<std::string> lines = report_lines("r.jsonl");
  EXPECT_GE(lines.size(), 20u);
  EXPECT_LT(lines.size(), 400u) << "finished before the kill; make the batch larger";
  // What a killed writer leaves (its process gone by now).
  scratch_.add("out/.f0.json.part-" + std::to_string(pid) + "-1", "half");
  EXPECT_EQ(run({"batch", "--resume", "--format", "json", at("in"), "--out", at("out")}).status, 0);
  for (const std::string& output : files_under("out")) EXPECT_EQ(output.find(".part-"), std::string::npos) << output;
  // Outputs finished before the kill and those added by the resumed run together make the full
  // set.
  EXPECT_EQ(files_under("out").size(), 400u);
}

// Ctrl-C in the middle of a large batch: the files under way are finished,
// no further one starts, and no temporary or half-written output remains.
TEST_F(BatchCommand, InterruptedBatchLeavesOnlyCompleteOutputs) {
  const std::string song = guitar_song(3000);
  for (int i = 0; i < 1500; ++i) scratch_.add("in/f" + std::to_string(i) + ".mid", song);
  // The sources are identical, so one conversion to standard output gives the expected text for
  // each of them, apart from the file name in it.
  const ProgramRun reference = run({"convert", at("in/f0.mid"), "--format", "json", "-o", "-"});
  ASSERT_EQ(reference.status, 0);

  const pid_t pid =
      start_program(FRETWRIGHT_PROGRAM,
                    {"batch", "-j", "2", "--format", "json", at("in"), "--out", at("out"), "--report", at("r.jsonl")},
                    scratch_.add("stdin.txt"), at("stdout.txt"), at("stderr.txt"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ignored;
    // One of these two comes early in either order: f1000 is fifth when names are sorted as text,
    // f2 is third when they are sorted by number. The interrupt therefore falls near the start of
    // the batch.
    if (fs::exists(at("out/f1000.json"), ignored) || fs::exists(at("out/f2.json"), ignored)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(pid, SIGINT);
  // 128 + 2 = 130, the status a shell shows for a program ended by Ctrl-C, although this one first
  // finishes its open files.
  EXPECT_EQ(wait_for(pid), 128 + SIGINT);

  const std::vector<std::string> outputs = files_under("out");
  EXPECT_GT(outputs.size(), 0u);
  EXPECT_LT(outputs.size(), 1500u) << "finished before the interrupt; make the batch larger";
  for (const std::string& output : outputs) {
    ASSERT_EQ(output.find(".part-"), std::string::npos) << output;
    std::string expected = reference.output;
    const std::string name = fs::path(output).replace_extension(".mid").string();
    // Puts the output's own source name in place of the reference's: for f12.json, f0.mid becomes
    // f12.mid. Comparing the full text then shows a truncated output, which a check of names would
    // miss.
    expected.replace(expected.find("f0.mid"), 6, name);
    ASSERT_EQ(read_all(scratch_.path() / "out" / output), expected) << output;
  }
  // Files that were never started get no line, so the report and the output folder agree.
  EXPECT_EQ(report_lines("r.jsonl").size(), outputs.size());
  EXPECT_NE(read_all(at("stderr.txt")).find("stopped;"), std::string::npos);
}

}  // namespace
}  // namespace fretwright::testing
