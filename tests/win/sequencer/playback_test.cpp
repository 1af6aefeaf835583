/*
 * Plays and stops a MIDI file against a scripted device, then compares the command strings that
 * reached it with the expected sequence. The fake stores each string before it looks up a result,
 * so a command that fails still appears in the list. A test makes one step fail by putting a code
 * under that step's verb before the call. The window pointer handed to the player must be the
 * fake's own, since it is checked on each command. Error boxes are gathered through a callback
 * whose texts are compared afterwards.
 */
#include "win/sequencer/playback.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace fretwright::win {
namespace {

// Records every command and answers with the result scripted for its verb.
class RecordingMci : public MciInterface {
 public:
  std::uint32_t send_command(const char* command, char* return_text, unsigned return_length,
                             void* notify_window) override {
    commands.emplace_back(command);
    EXPECT_NE(return_text, nullptr);
    EXPECT_EQ(return_length, 200u);
    EXPECT_EQ(notify_window, window);
    // The verb is the text before the first space, "set" for "set fretz tempo 100". Without a
    // space, find gives npos and substr keeps the whole string.
    const std::string verb = commands.back().substr(0, commands.back().find(' '));
    const auto found = results.find(verb);
    return found == results.end() ? 0 : found->second;
  }
  void error_text(std::uint32_t code, char* text, unsigned length) override {
    EXPECT_EQ(length, 200u);
    // The code is part of the text, so a box reading "text of 308" proves that the failing
    // command's own result was looked up.
    std::snprintf(text, length, "text of %u", static_cast<unsigned>(code));
  }

  void* window = reinterpret_cast<void*>(0x1234);
  std::map<std::string, std::uint32_t> results;
  std::vector<std::string> commands;
};

// The full run in order. Tests of a failure compare with the first few entries, so the order here
// matters as much as the wording.
const std::vector<std::string> all_commands = {"close fretz", "open sequencer!\"/music/song.mid\" alias fretz",
                                               "set fretz tempo 100", "seek fretz to start", "play fretz from 0"};

struct Boxes {
  std::vector<std::string> texts;
  ShowErrorBox callback() {
    // The callback holds a pointer to this object, which therefore has to outlive it.
    return [this](const char* text) { texts.emplace_back(text); };
  }
};

TEST(PlayMidiFile, SendsTheFiveCommandsInOrderAndShowsNothing) {
  RecordingMci mci;
  Boxes boxes;
  play_midi_file(mci, "/music/song.mid", mci.window, boxes.callback());
  EXPECT_EQ(mci.commands, all_commands);
  EXPECT_TRUE(boxes.texts.empty());
}

TEST(PlayMidiFile, StopsAtTheFirstFailingCommandAndShowsItsText) {
  struct Case {
    const char* failing_verb;
    std::size_t commands_sent;
  };
  // The count includes the leading close and the failing command itself: when "set" fails, close,
  // open and set have been sent, which makes 3.
  for (const Case c : {Case{"open", 2}, Case{"set", 3}, Case{"seek", 4}, Case{"play", 5}}) {
    RecordingMci mci;
    mci.results[c.failing_verb] = 308;
    Boxes boxes;
    play_midi_file(mci, "/music/song.mid", mci.window, boxes.callback());
    EXPECT_EQ(mci.commands, std::vector<std::string>(all_commands.begin(), all_commands.begin() + c.commands_sent))
        << c.failing_verb;
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"text of 308"}) << c.failing_verb;
  }
}

TEST(PlayMidiFile, FailedCloseIsIgnored) {
  RecordingMci mci;
  mci.results["close"] = 302;
  Boxes boxes;
  play_midi_file(mci, "/music/song.mid", mci.window, boxes.callback());
  EXPECT_EQ(mci.commands, all_commands);
  EXPECT_TRUE(boxes.texts.empty());
}

TEST(PlayMidiFile, TwiceClosesTheFirstDeviceBeforeOpeningAgain) {
  RecordingMci mci;
  play_midi_file(mci, "/music/song.mid", mci.window, nullptr);
  play_midi_file(mci, "/music/song.mid", mci.window, nullptr);
  std::vector<std::string> twice = all_commands;
  twice.insert(twice.end(), all_commands.begin(), all_commands.end());
  EXPECT_EQ(mci.commands, twice);
}

TEST(PlayMidiFile, FileNameIsQuotedWhole) {
  RecordingMci mci;
  // Quotes inside the name are doubled, so "z" arrives as ""z"" and the words " alias y " stay
  // within the quoted name instead of ending it.
  play_midi_file(mci, "/my music/x alias y \"z\".mid", mci.window, nullptr);
  ASSERT_GE(mci.commands.size(), 2u);
  EXPECT_EQ(mci.commands[1], "open sequencer!\"/my music/x alias y \"\"z\"\".mid\" alias fretz");
}

TEST(StopMidiFile, SendsCloseOnlyAndIgnoresItsResult) {
  RecordingMci mci;
  mci.results["close"] = 302;
  stop_midi_file(mci, mci.window);
  EXPECT_EQ(mci.commands, std::vector<std::string>{"close fretz"});
}

}  // namespace
}  // namespace fretwright::win
