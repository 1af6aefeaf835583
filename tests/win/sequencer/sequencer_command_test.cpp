/*
 * Follows a command string on its way to a device: parsing turns the text into a typed command or
 * an error code, and CommandStringMci turns the string into calls on a Sequencer. The parser is
 * tested alone with tables of strings, then the whole path through a recording sequencer. That
 * sequencer is moved into the object under test, so it writes its calls to, and takes its scripted
 * results from, containers owned by the fixture. A result of 0 means success throughout.
 */
#include "win/sequencer/sequencer_command.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "win/sequencer/command_string_mci.h"
#include "win/sequencer/mci_errors.h"

namespace fretwright::win {
namespace {

TEST(ParseSequencerCommand, CommandStringsBecomeTypedCommands) {
  struct Case {
    std::string text;
    SequencerCommand command;
  };
  // Keywords and aliases match in any case, and the alias is stored in lower case, so "Fretz" and
  // "FRETZ" both give "fretz". The word "start" becomes tick 0. A play without "from" holds
  // nullopt, which is kept distinct from playing from 0.
  const Case cases[] = {
      {"open sequencer!\"/my music/a alias b.mid\" alias fretz", OpenCommand{"fretz", "/my music/a alias b.mid"}},
      {"OPEN Sequencer!/tmp/x.mid ALIAS Fretz", OpenCommand{"fretz", "/tmp/x.mid"}},
      {"set fretz tempo 100", SetTempoCommand{"fretz", 100}},
      {"set fretz tempo 0", SetTempoCommand{"fretz", 0}},  // the device judges the range
      {"seek fretz to start", SeekCommand{"fretz", 0}},
      {"seek FRETZ to 48", SeekCommand{"fretz", 48}},
      {"play fretz", PlayCommand{"fretz", std::nullopt}},
      {"play fretz from 0", PlayCommand{"fretz", 0}},
      {"stop fretz", StopCommand{"fretz"}},
      {"close \"Fretz\"", CloseCommand{"fretz"}},
  };
  for (const Case& c : cases) {
    SequencerCommand command;
    EXPECT_EQ(parse_sequencer_command(c.text, command), 0u) << c.text;
    EXPECT_EQ(command, c.command) << c.text;
  }
}

TEST(ParseSequencerCommand, WhatIsWrongWithAString) {
  struct Case {
    std::string text;
    std::uint32_t error;
  };
  // Quoting a word takes away its meaning as a keyword: "play" in quotes is an unknown command,
  // and "alias" in quotes a bad parameter. Wrong or surplus words give bad_parameter, while a word
  // standing where a number belongs gives value_out_of_range. So does 99999999999, which is beyond
  // the 2147483647 that a 32-bit int can hold.
  const Case cases[] = {
      {"", mci_error::unknown_command},
      {"rewind fretz", mci_error::unknown_command},
      {"\"play\" fretz", mci_error::unknown_command},
      {"open sequencer!\"a.mid alias fretz", mci_error::missing_quote},
      {"open cdaudio!a.mid alias cd", mci_error::unknown_device_type},
      {"open \"a.mid\" alias song", mci_error::unknown_device_type},
      {"open", mci_error::bad_parameter},
      {"open sequencer!a.mid", mci_error::bad_parameter},
      {"open sequencer! alias song", mci_error::bad_parameter},
      {"open sequencer!a.mid \"alias\" song", mci_error::bad_parameter},
      {"open sequencer!a.mid alias \"\"", mci_error::bad_parameter},
      {"play", mci_error::bad_parameter},
      {"stop fretz now", mci_error::bad_parameter},
      {"close", mci_error::bad_parameter},
      {"set fretz speed 100", mci_error::bad_parameter},
      {"play fretz from 0 notify", mci_error::bad_parameter},
      {"set fretz tempo fast", mci_error::value_out_of_range},
      {"seek fretz to -5", mci_error::value_out_of_range},
      {"play fretz from 99999999999", mci_error::value_out_of_range},
  };
  for (const Case& c : cases) {
    SequencerCommand command;
    EXPECT_EQ(parse_sequencer_command(c.text, command), c.error) << c.text;
  }
}

// Records the typed calls and answers with the code scripted for each operation.
class RecordingSequencer : public Sequencer {
 public:
  std::uint32_t open(const std::string& alias, const std::string& file_name) override {
    return record("open " + alias + " " + file_name, "open");
  }
  std::uint32_t set_tempo(const std::string& alias, int percent) override {
    return record("set_tempo " + alias + " " + std::to_string(percent), "set_tempo");
  }
  std::uint32_t seek(const std::string& alias, int tick) override {
    return record("seek " + alias + " " + std::to_string(tick), "seek");
  }
  std::uint32_t play(const std::string& alias) override { return record("play " + alias, "play"); }
  std::uint32_t stop(const std::string& alias) override { return record("stop " + alias, "stop"); }
  std::uint32_t close(const std::string& alias) override { return record("close " + alias, "close"); }

  // Both pointers must be set before the first call, because record() follows them without a
  // check. They lead to the fixture's members, which stay reachable after this object has been
  // given away.
  std::vector<std::string>* calls = nullptr;
  std::map<std::string, std::uint32_t>* results = nullptr;

 private:
  // The call is noted before its result is looked up, so a failing operation is listed too. An
  // operation without a scripted code succeeds.
  std::uint32_t record(const std::string& call, const std::string& operation) {
    calls->push_back(call);
    const auto found = results->find(operation);
    return found == results->end() ? 0 : found->second;
  }
};

class CommandStrings : public ::testing::Test {
 protected:
  CommandStrings() {
    auto sequencer = std::make_unique<RecordingSequencer>();
    sequencer->calls = &calls;
    sequencer->results = &results;
    mci = std::make_unique<CommandStringMci>(std::move(sequencer));
  }

  std::uint32_t send(const std::string& command) {
    // The buffer starts with text in it, so the check below fails unless send_command itself
    // empties it, on success and on failure alike.
    char return_text[200] = "untouched";
    const std::uint32_t result = mci->send_command(command.c_str(), return_text, sizeof return_text, nullptr);
    EXPECT_STREQ(return_text, "") << command;
    return result;
  }

  std::vector<std::string> calls;
  std::map<std::string, std::uint32_t> results;
  // Declared last and so destroyed first, while the calls and results that its sequencer points to
  // still exist.
  std::unique_ptr<CommandStringMci> mci;
};

TEST_F(CommandStrings, EachStringBecomesItsCallsOnTheSequencer) {
  // Seven strings make eight calls, because "play fretz from 0" becomes a seek to 0 followed by a
  // play. The plain "play fretz" adds no seek and goes on from the current position.
  for (const char* command : {"open sequencer!\"/my music/song.mid\" alias Fretz", "set fretz tempo 100",
                              "seek fretz to start", "play fretz from 0", "play fretz", "stop fretz", "close fretz"})
    EXPECT_EQ(send(command), 0u) << command;
  EXPECT_EQ(calls, (std::vector<std::string>{"open fretz /my music/song.mid", "set_tempo fretz 100", "seek fretz 0",
                                             "seek fretz 0", "play fretz", "play fretz", "stop fretz", "close fretz"}));
}

TEST_F(CommandStrings, FailuresComeBackAndABadStringReachesNothing) {
  results["seek"] = mci_error::value_out_of_range;
  EXPECT_EQ(send("play fretz from 48"), mci_error::value_out_of_range);
  EXPECT_EQ(calls, std::vector<std::string>{"seek fretz 48"}) << "no play after a failed seek";
  calls.clear();
  results["close"] = mci_error::unknown_alias;
  EXPECT_EQ(send("close other"), mci_error::unknown_alias);
  // The surplus word is found while parsing, so the sequencer is not called. That is why "close
  // other" appears just once in the list at the end.
  EXPECT_EQ(send("close other now"), mci_error::bad_parameter);
  // A null command gets the same answer as an empty one. The return buffer is null with length 0
  // here, so nothing may be written to it.
  EXPECT_EQ(mci->send_command(nullptr, nullptr, 0, nullptr), mci_error::unknown_command);
  EXPECT_EQ(calls, std::vector<std::string>{"close other"});
}

}  // namespace
}  // namespace fretwright::win
