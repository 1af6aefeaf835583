// The argument scan in-process: the console and the keyboard are memory
// streams, and a rejected command line gives its status instead of ending.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace fretwright::testing {
namespace {

// `status` is empty when the line was accepted, otherwise it holds the exit status; `stopped`
// tells whether the engine was stopped.
struct Scan {
  std::optional<int> status;
  std::string console;
  ConversionSettings settings;
  std::string midi_file_name;
  bool stopped = false;
};

// Each call builds its own engine and streams, so no setting carries over between cases.
// `keyboard` holds the keys the scan may read, one Return by default.
Scan scan(std::vector<std::string> args, const std::string& keyboard = "\n") {
  std::string output;  // outlives the engine, whose stream flushes into it at the end
  Engine engine(Edition::command_line, [](const char*) {});
  engine.output().open_string(&output);
  char* console_text = nullptr;
  std::size_t console_size = 0;
  std::FILE* console = open_memstream(&console_text, &console_size);
  // A copy, because fmemopen takes a non-const buffer, which must stay alive until keys_in is
  // closed.
  std::string keys = keyboard;
  std::FILE* keys_in = fmemopen(keys.data(), keys.size(), "r");
  cli::CommandLine command_line(engine, console, keys_in);

  // Takes the place of argv[0], the program name that the usage text prints. It must go in before
  // the pointers are collected, since inserting moves the strings.
  args.insert(args.begin(), "fretzdos");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  Scan result;
  result.status = command_line.parse_command_line(static_cast<int>(argv.size()), argv.data());
  // Closing flushes the memory stream and makes console_text and console_size final, so it has to
  // precede the assign below. The buffer then belongs to the caller, hence the free.
  std::fclose(console);
  std::fclose(keys_in);
  result.console.assign(console_text, console_size);
  std::free(console_text);
  result.settings = command_line.settings();
  result.midi_file_name = command_line.midi_file_name();
  result.stopped = engine.stopped();
  return result;
}

TEST(ParseCommandLine, AcceptedLinesFillTheSettings) {
  // The -5 after -t is taken as its value and not as a flag, " 12x" reads as 12, and the second
  // file name replaces the first.
  Scan s = scan(
      {"-P", "-a", "-fxyz", "-o", "-S", "-l", "-h", "-r", "-w", "-c", " 12x", "-t", "-5", "-g", "3", "a.mid", "b.mid"});
  ASSERT_FALSE(s.status.has_value()) << s.console;
  EXPECT_EQ(s.console, "");
  EXPECT_EQ(s.midi_file_name, "b.mid");
  const ConversionSettings& c = s.settings;
  // -P turns this setting off, while the flags in the loop below turn theirs on.
  EXPECT_EQ(c.print_tab, 0);
  for (std::int16_t flag : {c.suggest_transpose, c.force_fit, c.override_errors, c.show_special_line,
                            c.show_channel_line, c.show_chord_line, c.raw_track_only, c.wait_for_return})
    EXPECT_EQ(flag, 1);
  EXPECT_EQ(c.tab_line_count, 12);
  EXPECT_EQ(c.transpose, -5);
  EXPECT_EQ(c.tuning, 3);
  EXPECT_FALSE(s.stopped);
}

TEST(ParseCommandLine, RejectionsGiveTheStatusAndStopTheEngine) {
  struct Case {
    std::vector<std::string> args;
    std::string console_tail;
  };
  // Only the end of the console text is compared, since the usage text comes first in some rows.
  // -g 4 and the unwritable -n fail at their own values, before the missing MIDI name matters.
  const std::vector<Case> cases = {
      {{"file.mid", "-c", "9"}, "\nRequesting MIDI file 'file.mid':\nERROR: Mininum TAB/line count must be >= 10.\n"},
      {{"-t", "41", "x.mid"}, "\nERROR: Transpose value must be between -40 and 40.\n"},
      {{"-g", "4"}, "\nERROR: Unknown tuning '4'.\n"},
      {{"-n", "/nonexistent/out.txt"}, "\nERROR: Can't write output midi file to '/nonexistent/out.txt'.\n"},
      {{"-p"}, "(D Modal)\n\nERROR: Need to provide a source MIDI filename.\n"},
      {{"-x", "file.mid"}, "(D Modal)\n"},
      {{"file.mid", "-c"}, "(D Modal)\n"},
      {{}, "(D Modal)\n"},
  };
  for (const Case& c : cases) {
    Scan s = scan(c.args);
    ASSERT_TRUE(s.status.has_value()) << s.console;
    EXPECT_EQ(*s.status, 255);
    EXPECT_TRUE(s.stopped);
    // Keeps the subtraction below from wrapping when the console holds less than the expected
    // tail.
    ASSERT_GE(s.console.size(), c.console_tail.size());
    EXPECT_EQ(s.console.substr(s.console.size() - c.console_tail.size()), c.console_tail);
  }
  // The usage text pauses once, after the -t line, for one key.
  Scan usage = scan({});
  EXPECT_NE(usage.console.find("-t <#>    Transpose notes by <#> frets\n\n Press return to continue: \n-g <#>"),
            std::string::npos);
  EXPECT_EQ(usage.console.rfind("FRETWRIGHT v2.1\n\nUsage: fretzdos with flags:\n", 0), 0u);
}

}  // namespace
}  // namespace fretwright::testing
