// fretwright batch as a user runs it: the program as a child process.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "batch_test_support.h"

namespace fretwright::testing {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;
  std::string output;
  std::string errors;
};

class BatchCommand : public ::testing::Test {
 protected:
  ProgramRun run(const std::vector<std::string>& args, const std::string& input = "") {
    const fs::path in = scratch_.add("stdin.txt", input);
    const pid_t pid = start_program(FRETWRIGHT_PROGRAM, args, in, scratch_.path() / "stdout.txt",
                                    scratch_.path() / "stderr.txt");
    ProgramRun result;
    result.status = wait_for(pid);
    result.output = read_all(scratch_.path() / "stdout.txt");
    result.errors = read_all(scratch_.path() / "stderr.txt");
    return result;
  }
  std::string at(const char* relative) const { return (scratch_.path() / relative).string(); }

  std::vector<std::string> report_lines(const char* relative) const {
    std::vector<std::string> lines;
    std::istringstream in(read_all(scratch_.path() / relative));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  std::vector<std::string> files_under(const char* relative) const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(scratch_.path() / relative)) {
      if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(scratch_.path() / relative).string());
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
  const ProgramRun result = run({"batch", "--format", "json", "-j", "3", at("in"), "--out", at("out"), "--report", at("r.jsonl")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_NE(result.errors.find("in/sub/broken.mid: "), std::string::npos) << result.errors;
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
  EXPECT_EQ(files_under("out"), (std::vector<std::string>{"one.json", "sub/two.json"}));

  const std::vector<std::string> lines = report_lines("r.jsonl");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("\"output\":\"one.json\",\"status\":\"ok\",\"parts\":1,\"notes\":8,\"hard_violations\":0,"
                          "\"avoidable_violations\":0,"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("broken.mid\",\"output\":\"sub/broken.json\",\"status\":\"failed\",\"parts\":0"),
            std::string::npos)
      << lines[1];
  EXPECT_NE(lines[2].find("\"status\":\"ok\",\"parts\":1,\"notes\":16,"), std::string::npos) << lines[2];
}

TEST_F(BatchCommand, ResumeConvertsOnlyWhatChanged) {
  const fs::path a = scratch_.add("in/a.mid", guitar_song(4));
  scratch_.add("in/b.mid", guitar_song(5));
  ASSERT_EQ(run({"batch", at("in"), "--out", at("out"), "--format", "text"}).status, 0);
  fs::last_write_time(a, fs::last_write_time(at("out/a.txt")) + std::chrono::seconds(2));
  const ProgramRun again = run({"batch", "--resume", at("in"), "--out", at("out"), "--format", "text", "--report", at("r.jsonl")});
  EXPECT_EQ(again.status, 0);
  const std::vector<std::string> lines = report_lines("r.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("a.txt\",\"status\":\"ok\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("b.txt\",\"status\":\"skipped\""), std::string::npos) << lines[1];
}

TEST_F(BatchCommand, PathsFromStandardInputAreOnlyEverPaths) {
  const std::string song = guitar_song(4);
  const std::vector<std::string> names = {"with space.mid", "a&b;$(touch pwned).mid", "quote's \"x\".mid",
                                          "-dash.mid", "caf\xE9.mid"};
  std::string list;
  for (const std::string& name : names) list += scratch_.add("deep/in/" + name, song).string() + "\n";
  list += at("deep/in/../../outside.mid") + "\n";
  scratch_.add("outside.mid", song);
  const ProgramRun result = run({"batch", "-", "--out", at("out"), "--format", "json"}, list);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(files_under("out"),
            (std::vector<std::string>{"deep/in/-dash.json", "deep/in/a&b;$(touch pwned).json", "deep/in/caf\xE9.json",
                                      "deep/in/quote's \"x\".json", "deep/in/with space.json", "outside.json"}));
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(BatchCommand, UsageErrorsEndWithStatusTwo) {
  scratch_.add("in/a.mid", guitar_song(2));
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
  EXPECT_FALSE(fs::exists(at("out")));
  EXPECT_EQ(run({"batch", "--help"}).status, 0);
  EXPECT_EQ(run({"batch", at("missing"), "--out", at("out")}).status, 1);
}

// Ctrl-C in the middle of a large batch: the files under way are finished,
// no further one starts, and no temporary or half-written output remains.
TEST_F(BatchCommand, InterruptedBatchLeavesOnlyCompleteOutputs) {
  const std::string song = guitar_song(3000);
  for (int i = 0; i < 1500; ++i) scratch_.add("in/f" + std::to_string(i) + ".mid", song);
  const ProgramRun reference = run({"convert", at("in/f0.mid"), "--format", "json", "-o", "-"});
  ASSERT_EQ(reference.status, 0);

  const pid_t pid = start_program(FRETWRIGHT_PROGRAM, {"batch", "-j", "2", "--format", "json", at("in"), "--out", at("out"),
                                                       "--report", at("r.jsonl")},
                                  scratch_.add("stdin.txt"), at("stdout.txt"), at("stderr.txt"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ignored;
    if (fs::exists(at("out/f1000.json"), ignored) || fs::exists(at("out/f2.json"), ignored)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(pid, SIGINT);
  EXPECT_EQ(wait_for(pid), 128 + SIGINT);

  const std::vector<std::string> outputs = files_under("out");
  EXPECT_GT(outputs.size(), 0u);
  EXPECT_LT(outputs.size(), 1500u) << "finished before the interrupt; make the batch larger";
  for (const std::string& output : outputs) {
    ASSERT_EQ(output.find(".part-"), std::string::npos) << output;
    std::string expected = reference.output;
    const std::string name = fs::path(output).replace_extension(".mid").string();
    expected.replace(expected.find("f0.mid"), 6, name);
    ASSERT_EQ(read_all(scratch_.path() / "out" / output), expected) << output;
  }
  EXPECT_EQ(report_lines("r.jsonl").size(), outputs.size());
  EXPECT_NE(read_all(at("stderr.txt")).find("stopped;"), std::string::npos);
}

}  // namespace
}  // namespace fretwright::testing
