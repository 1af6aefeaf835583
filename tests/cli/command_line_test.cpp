/*
 * Runs the fretzdos program as a separate process and checks its exit status, its console text and
 * the files it writes. The fixture supplies one small MIDI file, and run_fretzdos starts the
 * program through the shell in that file's folder, so the tests can use relative names. Runs
 * within a test share the folder, so a later run overwrites the captured output of an earlier one.
 * The statuses expected are 255 for a rejected or failed run, 1 for a completed conversion and 0
 * for the version text.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/midi_builder.h"

namespace fretwright::testing {
namespace {

// `output` is what stdout.txt holds after the run; standard error is not in it. A status of -1
// means the shell ended without an exit code, for instance by a signal.
struct Result {
  int status;
  std::string output;
};

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// closes the quoting, adds an escaped quote and reopens: it's becomes 'it'\''s'. An empty string
// becomes '', which keeps it as an argument instead of vanishing.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Binary mode keeps the \r\n pairs that some expected texts contain. A file that cannot be opened
// reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs fretzdos in `dir` with `args`, feeding `input` on standard input;
// standard output goes to stdout.txt unless `output` names another file.
Result run_fretzdos(const std::string& dir, const std::vector<std::string>& args, const std::string& input = "",
                    const std::string& output = "stdout.txt") {
  // The pipeline's status is that of its last command, so the exit code seen is fretzdos's and not
  // printf's. Using printf %s passes the input on without adding a newline, so an empty `input`
  // means immediate end of input.
  std::string command = "cd " + quote(dir) + " && printf %s " + quote(input) + " | " + quote(FRETZDOS_PATH);
  for (const auto& a : args) command += " " + quote(a);
  command += " > " + quote(output) + " 2> stderr.txt";
  int raw = std::system(command.c_str());
  // stdout.txt is read even when `output` names another target; the text is then left from an
  // earlier run, or empty if there was none.
  Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(dir + "/stdout.txt")};
  return r;
}

// The program prints the name it was started by, here the full path; the in-process tests pass
// plain "fretzdos" and get that instead.
const std::string usage_head =
    "FRETWRIGHT v2.1\n\nUsage: " + std::string(FRETZDOS_PATH) + " with flags:\n     -p -a -d -f -o -s -l -h -r -v \n";
const std::string usage_tail =
    "-t <#>    Transpose notes by <#> frets\n\n Press return to continue: \n"
    "-g <#>    Alternate guitar tunings (low to high):\n"
    "           0. E A D G B E (Standard)\n"
    "           1. D A D G B E (Drop D)\n"
    "           2. D G D G B D (Open G)\n"
    "           3. D A D G A D (D Modal)\n";

bool is_usage(const std::string& text) {
  // Only the start and end are compared; the flag descriptions between them are free to change.
  // The size test must come before the subtraction, which would wrap around for a shorter text and
  // make compare throw.
  return text.rfind(usage_head, 0) == 0 && text.size() >= usage_tail.size() &&
         text.compare(text.size() - usage_tail.size(), usage_tail.size(), usage_tail) == 0;
}

class CommandLineTest : public ::testing::Test {
 protected:
  // Built anew for each test, as gtest makes a fresh fixture object every time.
  TempFile midi{midi_file({note_on(0, 64)}), "file.mid"};
  std::string dir() const { return midi.dir(); }
};

TEST_F(CommandLineTest, UsageCases) {
  // No arguments, an unknown flag, a bare dash, and -c and -n lacking their values: each gives the
  // plain usage text without an error line. The newline passed as input answers the pause.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"-x", "file.mid"}, {"-", "file.mid"}, {"file.mid", "-c"}, {"-n"}}) {
    Result r = run_fretzdos(dir(), args, "\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(is_usage(r.output)) << r.output;
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos);
  }
  // The pause goes on at the end of input.
  Result eof = run_fretzdos(dir(), {});
  EXPECT_TRUE(is_usage(eof.output));
  // Flags alone are valid, so the scan gets to its end before the missing file name is noticed;
  // usage then comes with an error line after it.
  Result missing = run_fretzdos(dir(), {"-p"});
  EXPECT_EQ(missing.status, 255);
  EXPECT_NE(missing.output.find(usage_tail + "\nERROR: Need to provide a source MIDI filename.\n"), std::string::npos);
}

TEST_F(CommandLineTest, ValueErrorsAndTheirRequestingLine) {
  struct Case {
    std::vector<std::string> args;
    std::string output;
  };
  // Arguments are handled from left to right, so the "Requesting" line appears only if the file
  // name came before the failing option. The value 256 would become 0 in a single byte and must
  // still be out of range. A bad -c after -v wins over the version text, and an empty argument
  // counts as a file name.
  const std::vector<Case> cases = {
      {{"file.mid", "-c", "5"}, "\nRequesting MIDI file 'file.mid':\nERROR: Mininum TAB/line count must be >= 10.\n"},
      {{"-c", "5", "file.mid"}, "\nERROR: Mininum TAB/line count must be >= 10.\n"},
      {{"-c", "9", "file.mid"}, "\nERROR: Mininum TAB/line count must be >= 10.\n"},
      {{"-c", "x", "file.mid"}, "\nERROR: Mininum TAB/line count must be >= 10.\n"},
      {{"-t", "41", "file.mid"}, "\nERROR: Transpose value must be between -40 and 40.\n"},
      {{"-t", "256", "file.mid"}, "\nERROR: Transpose value must be between -40 and 40.\n"},
      {{"-g", "4", "file.mid"}, "\nERROR: Unknown tuning '4'.\n"},
      {{"-v", "-c", "5"}, "\nERROR: Mininum TAB/line count must be >= 10.\n"},
      {{"-n", "/nonexistent/out.txt", "file.mid"},
       "\nERROR: Can't write output midi file to '/nonexistent/out.txt'.\n"},
      {{"missing.mid"}, "\nRequesting MIDI file 'missing.mid':\nERROR: Can't open MIDI file 'missing.mid'.\r\n\n"},
      {{""}, "\nERROR: Can't open MIDI file ''.\r\n\n"},
  };
  for (const auto& c : cases) {
    Result r = run_fretzdos(dir(), c.args);
    EXPECT_EQ(r.status, 255) << c.args[0];
    EXPECT_EQ(r.output, c.output) << c.args[0];
  }
}

TEST_F(CommandLineTest, AcceptedValuesAndFlags) {
  // Both ends of the ranges are inclusive: 10 for -c, -40 and 40 for -t. Text without a number
  // passes for -t and -g, while -c x fails above as below 10. Letters after a flag are ignored,
  // and other.mid does not exist, so the run succeeds only if the last name is used. Rows need two
  // arguments or more, because the failure message reads args[1].
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"-c", "10", "file.mid"},
                                                                                    {"-t", "-40", "file.mid"},
                                                                                    {"-t", "40", "file.mid"},
                                                                                    {"-t", "x", "file.mid"},
                                                                                    {"-g", "x", "file.mid"},
                                                                                    {"-c", " 12x", "file.mid"},
                                                                                    {"-PXYZ", "file.mid"},
                                                                                    {"other.mid", "file.mid"}}) {
    Result r = run_fretzdos(dir(), args);
    EXPECT_EQ(r.status, 1) << args[0] << " " << args[1] << "\n" << r.output;
  }
  Result suppressed = run_fretzdos(dir(), {"-P", "file.mid"});
  EXPECT_EQ(suppressed.output, "");
}

TEST_F(CommandLineTest, VersionText) {
  for (const char* flag : {"-v", "-V"}) {
    Result r = run_fretzdos(dir(), {flag});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "\nThis is version 2.1 of FRETWRIGHT, completed 05/18/95.\n");
  }
  // -n comes first, so the version text goes to the file and the console stays empty.
  Result to_file = run_fretzdos(dir(), {"-n", "version.txt", "-v"});
  EXPECT_EQ(to_file.output, "");
  EXPECT_EQ(read_file(dir() + "/version.txt"), "\nThis is version 2.1 of FRETWRIGHT, completed 05/18/95.\n");
}

TEST_F(CommandLineTest, DebugLineAndOutputFile) {
  // -d precedes -n here, so its line still goes to the console. In the next run -n comes first and
  // the same line opens the file, followed by the values that -c and -t set after it.
  Result console = run_fretzdos(dir(), {"-d", "-n", "out.txt", "-p", "file.mid"});
  EXPECT_EQ(console.status, 1);
  EXPECT_EQ(console.output, "DEBUG: on.\n");
  EXPECT_EQ(read_file(dir() + "/out.txt").rfind("MIDI: type 1.\r\n", 0), 0u);

  Result in_file = run_fretzdos(dir(), {"-n", "out2.txt", "-d", "-c", "12", "-t", "3", "-p", "file.mid"});
  EXPECT_EQ(in_file.output, "");
  EXPECT_EQ(
      read_file(dir() + "/out2.txt").rfind("DEBUG: on.\ntab_line_count: 12\nTranspose value: 3\nMIDI: type 1.", 0), 0u);

  // The file is created before a later argument is rejected.
  Result rejected = run_fretzdos(dir(), {"-n", "out3.txt", "-t", "99", "file.mid"});
  EXPECT_EQ(rejected.status, 255);
  // The error reaches the console although -n had already redirected the output, and nothing is
  // written to out3.txt.
  EXPECT_EQ(rejected.output, "\nERROR: Transpose value must be between -40 and 40.\n");
  EXPECT_EQ(read_file(dir() + "/out3.txt"), "");
}

// -n naming the MIDI file itself, directly or through a link, fails as an
// output that cannot be opened, and the MIDI file is left whole.
TEST_F(CommandLineTest, OutputFileThatIsTheInputIsRefused) {
  // Compared after each case, so the case that damages the file is the one reported.
  const std::string before = read_file(midi.path());
  std::filesystem::create_symlink("file.mid", dir() + "/link.txt");
  // Matched by index with `outputs`. The last row gives the MIDI name before -n, so the clash must
  // be found in either order.
  const std::vector<std::vector<std::string>> cases = {
      {"-n", "file.mid", "file.mid"}, {"-n", "./link.txt", "-p", "file.mid"}, {"file.mid", "-n", "file.mid"}};
  const std::vector<std::string> outputs = {
      "\nERROR: Can't write output midi file to 'file.mid'.\n",
      "\nERROR: Can't write output midi file to './link.txt'.\n",
      "\nRequesting MIDI file 'file.mid':\nERROR: Can't write output midi file to 'file.mid'.\n"};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Result r = run_fretzdos(dir(), cases[i]);
    EXPECT_EQ(r.status, 255) << i;
    EXPECT_EQ(r.output, outputs[i]);
    EXPECT_EQ(read_file(midi.path()), before) << i;
  }
}

TEST_F(CommandLineTest, EngineErrorsFollowTheOutputWrittenSoFar) {
  Bytes three = header(1, 3);
  append(three, track(note_on(0, 60)));
  // The note-on stops after its key byte, with no velocity, and no third track is appended
  // although the error expected below is about track 3.
  append(three, track({0x00, 0x90, 62}, 10));
  TempFile cut(three, "cut.mid");
  Result r = run_fretzdos(cut.dir(), {"cut.mid"});
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.output.find("Track 2:"), std::string::npos);
  const std::string tail = "\nRequesting MIDI file 'cut.mid':\nERROR: Can't find track 3 !\n";
  // Without this, a shorter output would wrap the subtraction and make substr throw.
  ASSERT_GE(r.output.size(), tail.size());
  EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail);
}

// A full device takes nothing: the run names the output and the system's
// reason, and the status is 255, not the 1 of a completed conversion. When
// standard output is the full one, the message goes to standard error.
TEST_F(CommandLineTest, WriteFailuresAreReported) {
  Result to_file = run_fretzdos(dir(), {"-n", "/dev/full", "-h", "file.mid"});
  EXPECT_EQ(to_file.status, 255);
  EXPECT_EQ(to_file.output,
            "\nRequesting MIDI file 'file.mid':\nERROR: Can't write to '/dev/full': No space left on device.\n");

  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"-h", "file.mid"}, {"-v"}}) {
    // Standard output goes to the device and not to stdout.txt, so to_console.output is stale;
    // stderr.txt is what counts.
    Result to_console = run_fretzdos(dir(), args, "", "/dev/full");
    EXPECT_EQ(to_console.status, 255) << args[0];
    EXPECT_NE(
        read_file(dir() + "/stderr.txt").find("ERROR: Can't write to standard output: No space left on device.\n"),
        std::string::npos);
  }
}

TEST_F(CommandLineTest, WaitForReturnWithInputThatEndsEarly) {
  Bytes notes;
  // Pitches cycle through 60 to 71, so the 13th note is 60 again.
  for (int i = 0; i < 60; ++i) append(notes, note_on(96, 60 + i % 12));
  TempFile long_track(midi_file({notes}), "long.mid");
  // One Return is supplied and then input ends; the run must still finish, with the same text as
  // without -w.
  Result r = run_fretzdos(long_track.dir(), {"-w", "long.mid"}, "\n");
  EXPECT_EQ(r.status, 1);
  Result plain = run_fretzdos(long_track.dir(), {"long.mid"});
  EXPECT_EQ(r.output, plain.output);
}

}  // namespace
}  // namespace fretwright::testing
