/*
 * Exercises the convert and analyse commands, mostly by calling them in this process with their
 * standard error captured, and the file writer below them. Small MIDI files are built in memory,
 * put in a temporary folder and converted, and then status, messages and output are compared. The
 * writer tests cover replacement, links, pipes and streamed pieces. Where a memory limit or a full
 * device is needed, ConvertProgram starts the real program as a child process.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fretwright/commands.h"
#include "fretwright/output_file.h"
#include "score/convert.h"
#include "tests/fretwright/batch_test_support.h"
#include "tests/midi_builder.h"

namespace fretwright::program {
namespace {

using testing::append;
using testing::Bytes;

// Five notes that start together and last 96 ticks, in a track whose name is not valid UTF-8.
Bytes c_major_chord() {
  Bytes events = testing::text_meta(0, 0x03, "Guit\xE9r");  // Latin-1 in the file
  for (int pitch : {48, 52, 55, 60, 64}) append(events, testing::note_on(0, pitch));
  // Times are relative to the event before, so only the first release waits 96 ticks; the other
  // four follow at 0 and all end together.
  for (int pitch : {48, 52, 55, 60, 64}) append(events, testing::note_on(pitch == 48 ? 96 : 0, pitch, 0));
  append(events, testing::end_of_track());
  return testing::midi_file({events});
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct CommandRun {
  int status;
  std::string err;
};

// Runs a command in this process and returns its status with whatever it wrote to standard error.
// Standard output is left alone, so a test that needs it starts its own capture around the call.
CommandRun run(int (*command)(const std::vector<std::string>&), const std::vector<std::string>& args) {
  ::testing::internal::CaptureStderr();
  const int status = command(args);
  return {status, ::testing::internal::GetCapturedStderr()};
}

TEST(ConvertCommand, WritesJson) {
  const testing::TempFile midi(c_major_chord());
  const std::string out = midi.dir() + "/out.json";
  const CommandRun r = run(run_convert, {midi.path(), "-o", out});
  ASSERT_EQ(r.status, status_ok) << r.err;
  const std::string json = read_text(out);
  EXPECT_NE(json.find("\"division\": 96"), std::string::npos);
  // The Latin-1 byte E9 of the track name must arrive in the JSON as the UTF-8 pair C3 A9.
  EXPECT_NE(json.find("\"name\": \"Guit\xC3\xA9r\""), std::string::npos);
  // The tuning runs from the highest string to the lowest, 64 down to 40.
  EXPECT_NE(json.find("\"tuning\": [64, 59, 55, 50, 45, 40]"), std::string::npos);
  // Strings are counted from the highest, so string 5 is the one tuned to 45, and fret 3 on it
  // gives 48.
  EXPECT_NE(
      json.find("{\"onset\": 0, \"duration\": 96, \"pitch\": 48, \"source_pitch\": 48, \"string\": 5, \"fret\": 3}"),
      std::string::npos)
      << json;
  EXPECT_NE(json.find("\"avoidable_violations\": 0"), std::string::npos);
  // A temporary's name is the output's with the process id and a counter added; none may be left
  // after success.
  EXPECT_FALSE(std::filesystem::exists(out + ".tmp-" + std::to_string(::getpid()) + "-0"));
}

TEST(ConvertCommand, DropDIsNamedAndTakenByTuningAuto) {
  // D2 under a melody up to E6: an octave up would lose the top, so the
  // part stays where it is written and its D2 asks for drop D.
  Bytes events;
  // The notes follow one another, each 96 ticks long. 38 is two semitones below the lowest
  // standard string, 40, so standard tuning cannot reach it.
  for (int pitch : {38, 50, 84, 88}) {
    append(events, testing::note_on(0, pitch));
    append(events, testing::note_on(96, pitch, 0));
  }
  append(events, testing::end_of_track());
  const testing::TempFile midi(testing::midi_file({events}));
  const std::string out = midi.dir() + "/out.json";
  CommandRun r = run(run_convert, {midi.path(), "-o", out});
  ASSERT_EQ(r.status, status_ok) << r.err;
  // Without the option the command still succeeds and only suggests the other tuning.
  EXPECT_NE(r.err.find("--tuning drop-d or --tuning auto"), std::string::npos) << r.err;
  EXPECT_NE(read_text(out).find("\"shift\": 0"), std::string::npos);
  r = run(run_convert, {"--tuning", "auto", midi.path(), "-o", out});
  ASSERT_EQ(r.status, status_ok) << r.err;
  const std::string json = read_text(out);
  // Only the lowest string differs from the standard tuning: 38 in place of 40.
  EXPECT_NE(json.find("\"tuning\": [64, 59, 55, 50, 45, 38]"), std::string::npos) << json;
  EXPECT_NE(json.find("tuning drop-d (D2 A2 D3 G3 B3 E4) chosen"), std::string::npos) << json;
}

TEST(ConvertCommand, WritesToStandardOutput) {
  const testing::TempFile midi(c_major_chord());
  ::testing::internal::CaptureStdout();
  // "-" as the output means standard output. run captures only standard error, so the two captures
  // do not get in each other's way.
  const CommandRun r = run(run_convert, {"--fingering", "lowest", midi.path(), "-o", "-"});
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.status, status_ok) << r.err;
  // rfind with position 0 tests for a prefix: nothing, not even a message, may come before the
  // document.
  EXPECT_EQ(out.rfind("{\n  \"file\": ", 0), 0u) << out;
}

// One command line with the exit status it must give and a piece of the message it must print.
struct StatusCase {
  std::vector<std::string> args;  // "IN" stands for a good MIDI file, "OUT" for a file beside it
  int status;
  const char* message;
};

class ConvertStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ConvertStatus, BadUseAndUnreadableFilesAreExplained) {
  const testing::TempFile midi(c_major_chord());
  std::vector<std::string> args;
  // The placeholders are filled in here because the temporary folder is known only once the test
  // runs, long after the table was built.
  for (const std::string& a : GetParam().args)
    args.push_back(a == "IN" ? midi.path() : a == "OUT" ? midi.dir() + "/out.json" : a);
  const CommandRun r = run(run_convert, args);
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

// Arguments that cannot be understood give status_usage; a well-formed command that then cannot be
// carried out gives status_failed. That is why a capo of 20 on 12 frets, where both numbers parse,
// falls in the second group. Errors from -j with a bad value name the long option, --threads. The
// cases are named by index because test names allow no punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, ConvertStatus,
    ::testing::Values(
        StatusCase{{"--span", "x", "IN", "-o", "OUT"}, status_usage, "bad value \"x\" for --span"},
        StatusCase{{"--bogus", "IN", "-o", "OUT"}, status_usage, "unknown option \"--bogus\""},
        StatusCase{{"IN"}, status_usage, "no output given"},
        StatusCase{{"-o", "OUT"}, status_usage, "no MIDI file given"},
        StatusCase{{"IN", "IN", "-o", "OUT"}, status_usage, "one MIDI file at a time"},
        StatusCase{{"IN", "-o", "out.pdf"}, status_usage, "cannot tell the format"},
        StatusCase{{"--capo", "20", "--frets", "12", "IN", "-o", "OUT"}, status_failed, "capo must be"},
        StatusCase{{"/nonexistent/gone.mid", "-o", "OUT"}, status_failed, "/nonexistent/gone.mid: cannot open"},
        StatusCase{{"IN", "-o", "/nonexistent/dir/out.json"}, status_failed, "/nonexistent/dir/out.json: cannot write"},
        StatusCase{{"-j", "0", "IN", "-o", "OUT"}, status_usage, "bad value \"0\" for --threads"},
        StatusCase{{"--threads=x", "IN", "-o", "OUT"}, status_usage, "bad value \"x\" for --threads"},
        StatusCase{{"IN", "-o", "OUT", "-j"}, status_usage, "-j needs a number of threads"}),
    [](const ::testing::TestParamInfo<StatusCase>& param) { return "case" + std::to_string(param.index); });

TEST(ConvertCommand, NotMidiFailsWithItsName) {
  const testing::TempFile junk(Bytes{'h', 'e', 'l', 'l', 'o'}, "junk.mid");
  const CommandRun r = run(run_convert, {junk.path(), "-o", junk.dir() + "/out.json"});
  EXPECT_EQ(r.status, status_failed);
  EXPECT_NE(r.err.find(junk.path() + ": not a Standard MIDI File"), std::string::npos) << r.err;
  // A failed conversion must not leave even an empty output file.
  EXPECT_FALSE(std::filesystem::exists(junk.dir() + "/out.json"));
}

TEST(OutputFile, ReplacesFilesWholeButWritesIntoPipesAndThroughLinks) {
  const testing::TempFile place(Bytes{});
  const std::string file = place.dir() + "/out.json";
  std::string error;
  ASSERT_TRUE(write_output(file, "first", error)) << error;
  // The second write meets an existing file and has to replace all of it.
  ASSERT_TRUE(write_output(file, "second", error)) << error;
  EXPECT_EQ(read_text(file), "second");

  const std::string link = place.dir() + "/link.json";
  std::filesystem::create_symlink(file, link);
  // The writer follows the link and replaces the file it points to, so the link survives and the
  // new content appears under both names.
  ASSERT_TRUE(write_output(link, "third", error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_text(file), "third");

  // A pipe stays a pipe: a rename over it would have replaced it.
  const std::string fifo = place.dir() + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO blocks until the other end is open too, so the reader needs a thread of its
  // own. It reads until the writer closes the pipe.
  std::thread reader([&] { received = read_text(fifo); });
  EXPECT_TRUE(write_output(fifo, "through the pipe", error)) << error;
  // received is written by the other thread and may be read only after this join.
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));

  EXPECT_FALSE(write_output(place.dir(), "x", error));
  EXPECT_NE(error.find("it is a folder"), std::string::npos);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(place.dir())) ++entries;
  EXPECT_EQ(entries, 4u);  // test.mid, out.json, link.json, pipe: no temporary left behind
}

TEST(OutputFile, PiecesMakeOneFileAndAFailedPieceKeepsTheOldOne) {
  const testing::TempFile place(Bytes{});
  const std::string file = place.dir() + "/out.json";
  std::string error;
  // The document is produced by a callback that hands pieces to the sink and returns whether
  // everything went well.
  ASSERT_TRUE(write_output(
      file, [](const ByteSink& sink) { return sink("one, ") && sink("two"); }, error))
      << error;
  EXPECT_EQ(read_text(file), "one, two");
  // The sink accepts "half", then the callback itself reports failure. The piece already written
  // must not replace the old file.
  EXPECT_FALSE(write_output(
      file, [](const ByteSink& sink) { return sink("half") && false; }, error));
  EXPECT_EQ(read_text(file), "one, two");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(place.dir())) ++entries;
  EXPECT_EQ(entries, 2u);  // test.mid and out.json: no temporary left behind
}

// Three tracks long enough to go out in several pieces and to be fingered on two threads.
Bytes long_three_part_file() {
  std::vector<Bytes> tracks;
  // Each track has a channel and a step of its own, so the three parts differ; pitches stay within
  // 40 to 79. For track 1, note 9 is 40 + 54 % 40 = 54.
  for (int track = 0; track < 3; ++track) {
    Bytes events;
    for (int i = 0; i < 11000; ++i) {  // enough notes for two threads
      const int pitch = 40 + (i * (5 + track)) % 40;
      append(events, testing::note_on(0, pitch, 90, track));
      append(events, testing::note_on(60, pitch, 0, track));
    }
    append(events, testing::end_of_track());
    tracks.push_back(events);
  }
  return testing::midi_file(tracks);
}

// Every format goes out piece by piece exactly as the whole document, whatever
// the number of threads fingering the parts.
TEST(ConvertCommand, StreamedDocumentsAreTheWholeDocumentForAnyThreadCount) {
  const testing::TempFile midi(long_three_part_file());
  for (const score::FormatInfo& format : score::formats()) {
    score::ConvertOptions options;
    options.format = format.format;
    std::string whole;
    // The reference is the same conversion gathered in one string, without the command's file
    // output.
    const score::ConvertResult converted = score::convert_file(midi.path(), options, whole);
    ASSERT_TRUE(converted.status) << converted.status.message();
    // The two formats left out are still compared below; they are only spared the size check.
    if (format.format != score::Format::alphatex && format.format != score::Format::text) {
      // 524288 bytes is the bar: a shorter document would not show whether the joins between
      // pieces are right.
      EXPECT_GT(whole.size(), 2u * 256 * 1024) << format.name;  // more than two pieces
    }
    // Eight threads are more than the three parts, so the count asked for can exceed the work
    // there is.
    for (const char* threads : {"1", "2", "8"}) {
      const std::string out = midi.dir() + "/out" + std::string(format_suffix(format.format));
      const CommandRun r =
          run(run_convert, {"-q", "--threads", threads, "--format", std::string(format.name), midi.path(), "-o", out});
      ASSERT_EQ(r.status, status_ok) << r.err;
      // Byte for byte: neither the order in which threads finish nor the cutting into pieces may
      // show in the document.
      EXPECT_EQ(read_text(out), whole) << format.name << " on " << threads << " threads";
    }
  }
}

// A sink that refuses a piece stops the writer: it is handed nothing more.
TEST(ConvertCommand, EveryWriterStopsAtARefusedPiece) {
  const testing::TempFile midi(long_three_part_file());
  score::ConvertOptions options;
  // Fingering is done once and the same score goes to each writer, so that only the writing
  // differs.
  const score::ConvertResult fingered = score::finger_file(midi.path(), options);
  ASSERT_TRUE(fingered.status);
  for (const score::FormatInfo& format : score::formats()) {
    int pieces = 0;
    // The count goes up and is never below zero, so the sink refuses its first piece while it
    // counts the calls.
    const bool written = score::write_document(fingered.score, format.format, options.layout,
                                               [&](std::string_view) { return ++pieces < 0; });
    EXPECT_FALSE(written) << format.name;
    // Exactly one: zero would mean that nothing was offered, two that the refusal was ignored.
    EXPECT_EQ(pieces, 1) << format.name;
  }
}

// The output named is the input itself (by its name, through a link, or a
// MIDI file named .xml): refused, and the input left whole.
TEST(ConvertCommand, AnOutputThatIsTheInputIsRefused) {
  // The name ends in .xml, an output extension, so the format can be told from it and only the
  // comparison with the input stops the command.
  const testing::TempFile midi(c_major_chord(), "song.xml");
  const std::string before = read_text(midi.path());
  std::filesystem::create_symlink(midi.path(), midi.dir() + "/link.json");
  // The same file is named outright, through a link and with a needless "./", so comparing the
  // path strings would miss two of the three.
  const std::vector<std::vector<std::string>> cases = {{midi.path(), "-o", midi.path(), "--format", "json"},
                                                       {midi.path(), "-o", midi.dir() + "/link.json"},
                                                       {midi.path(), "-o", midi.dir() + "/./song.xml"}};
  for (const auto& args : cases) {
    const CommandRun r = run(run_convert, args);
    EXPECT_EQ(r.status, status_failed) << args[2];
    EXPECT_NE(r.err.find("is the input file"), std::string::npos) << r.err;
    EXPECT_EQ(read_text(midi.path()), before) << args[2];
  }
}

// Inputs that could block or run on for ever are refused before a byte is
// read; so is a file over the size a MIDI file may have, and a --tracks list
// the file does not have.
TEST(ConvertCommand, InputsThatAreNoMidiFileFailAtOnce) {
  const testing::TempFile midi(c_major_chord());
  const std::string pipe = midi.dir() + "/pipe.mid";
  // Nobody writes to this pipe, so a command that opened it in the ordinary way would wait for
  // ever and the test would hang.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string big = midi.dir() + "/big.mid";
  std::filesystem::copy_file(midi.path(), big);
  // One byte over the limit: 16 x 1048576 + 1 = 16777217, the number the message below must show.
  std::filesystem::resize_file(big, (std::size_t{16} << 20) + 1);  // sparse: nothing is really written
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  std::vector<Case> cases = {
      {{pipe}, "pipe.mid: cannot read a FIFO; only files are read"},
      {{midi.dir()}, ": cannot read a folder"},
      {{big}, "big.mid: 16777217 bytes, more than the 16 MiB a MIDI file may have (--max-input MB reads larger ones)"},
      {{"--tracks", "99", midi.path()}, "none of the tracks asked for (99) is in the file: the file has 1 track"},
  };
  const std::string device = midi.dir() + "/zero";
  // The device case needs root to make the node and is left out for other users.
  if (::geteuid() == 0 && ::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 5)) == 0)
    cases.push_back({{device}, "zero: cannot read a device"});
  for (Case& c : cases) {
    // Each case gets the same output path here, so one check at the end of the loop shows that
    // none was written.
    c.args.insert(c.args.end(), {"-o", midi.dir() + "/out.json"});
    const CommandRun r = run(run_convert, c.args);
    EXPECT_EQ(r.status, status_failed) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(midi.dir() + "/out.json"));
  }
  // analyse must apply the same size limit as convert.
  const CommandRun analysed = run(run_analyse, {big});
  EXPECT_EQ(analysed.status, status_failed);
  EXPECT_NE(analysed.err.find("MiB a MIDI file may have (--max-input MB reads larger ones)"), std::string::npos)
      << analysed.err;
  // A larger limit reads the file: its padding is no MIDI data, but no longer refused unread.
  const CommandRun raised = run(run_convert, {"--max-input", "17", big, "-o", midi.dir() + "/out.json"});
  // Only the size message is ruled out; how the padded file fares after that is left open.
  EXPECT_EQ(raised.err.find("a MIDI file may have"), std::string::npos) << raised.err;
  // Track 1 exists, so the conversion goes on and merely warns. The range 7-8 is spelled out as
  // two missing tracks, while 99 alone, in the cases above, leaves nothing to convert and fails.
  const CommandRun some = run(run_convert, {"--tracks", "1,7-8", midi.path(), "-o", midi.dir() + "/out.json"});
  EXPECT_EQ(some.status, status_ok) << some.err;
  EXPECT_NE(some.err.find("warning: tracks asked for but not in the file (the file has 1 track): 7, 8"),
            std::string::npos)
      << some.err;
}

// The program itself under a limit, or writing to a full device of the test's own.
class ConvertProgram : public ::testing::Test {
 protected:
  // Starts the program with a small file as standard input and output as standard output, and
  // keeps its standard error in errors_, which each run overwrites. A program still running after
  // 60 seconds is killed and gives -2, so a hang fails the test and does not block it.
  int run_program(const std::vector<std::string>& args, const std::string& output,
                  const std::function<void()>& in_child = {}) {
    const pid_t pid = testing::start_program(FRETWRIGHT_PROGRAM, args, scratch_.add("stdin.txt"), output,
                                             scratch_.path() / "stderr.txt", in_child);
    const int status = testing::wait_at_most(pid, 60);
    errors_ = read_text((scratch_.path() / "stderr.txt").string());
    return status;
  }
  // The fixture is made anew for each test, so each gets an empty folder.
  testing::ScratchFolder scratch_{"convert"};
  std::string errors_;
};

TEST_F(ConvertProgram, OutOfMemoryIsAFailureThatSaysSo) {
  if (testing::sanitized) GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
  // Documents are streamed: only a file of many notes needs more memory than the limit.
  const std::filesystem::path held = scratch_.add("held.mid", testing::guitar_song(1800000));
  const std::string out = (scratch_.path() / "held.musicxml").string();
  // Runs in the child between fork and exec: the limit carries over into the program and leaves
  // the test process alone.
  const auto limit = [] {
    const struct rlimit bytes = {rlim_t{150} << 20, rlim_t{150} << 20};
    ::setrlimit(RLIMIT_AS, &bytes);
  };
  // A program ended by a signal would give 128 or more here, so this also demands an orderly exit.
  EXPECT_EQ(run_program({"convert", "-q", held.string(), "-o", out}, (scratch_.path() / "stdout.txt").string(), limit),
            status_failed);
  EXPECT_NE(errors_.find("held.mid: out of memory"), std::string::npos) << errors_;
  // Running out of memory must not leave a partial document behind.
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(ConvertProgram, WritesToAFullDeviceFail) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  const std::string full = (scratch_.path() / "full").string();
  ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
  const std::filesystem::path midi = scratch_.add("song.mid", testing::guitar_song(40));
  // A text as short as the version may reach the device only when buffers are flushed, so the
  // program has to check that step too before it picks its exit status.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"analyse", midi.string()}, {"--help"}, {"batch", "--help"}, {"--version"}}) {
    EXPECT_EQ(run_program(args, full), status_failed) << args[0];
    EXPECT_NE(errors_.find("cannot write standard output: No space left on device"), std::string::npos) << errors_;
  }
  // The device was only written to: a regular file in its place would mean it had been replaced.
  EXPECT_TRUE(std::filesystem::is_character_file(full));
}

TEST(AnalyseCommand, TablesEachStrategy) {
  const testing::TempFile midi(c_major_chord());
  ::testing::internal::CaptureStdout();
  const CommandRun r = run(run_analyse, {midi.path()});
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.status, status_ok) << r.err;
  // The header names the three strategies in this order, with their columns aligned to the right.
  EXPECT_NE(out.find("optimal      nearest       lowest"), std::string::npos) << out;
  EXPECT_NE(out.find("avoidable violations"), std::string::npos);
  // An unknown value for --fit is wrong use, not a failed analysis.
  EXPECT_EQ(run(run_analyse, {"--fit", "sideways", midi.path()}).status, status_usage);
}

}  // namespace
}  // namespace fretwright::program
