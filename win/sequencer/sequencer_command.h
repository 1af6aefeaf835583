#pragma once
// The command strings of the sequencer, read into typed commands:
//   open sequencer!<file> alias <name>
//   set <name> tempo <per cent>
//   seek <name> to start | seek <name> to <tick>
//   play <name> | play <name> from <tick>
//   stop <name>
//   close <name>
// Keywords and names are compared without case (names come out in lower case);
// a quoted word is a name, never a keyword. Positions are MIDI ticks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "win/sequencer/sequencer.h"

namespace fretwright::win {

struct OpenCommand {
  std::string alias;
  std::string file_name;
  bool operator==(const OpenCommand&) const = default;
};
struct SetTempoCommand {
  std::string alias;
  int percent = 100;
  bool operator==(const SetTempoCommand&) const = default;
};
struct SeekCommand {
  std::string alias;
  int tick = 0;
  bool operator==(const SeekCommand&) const = default;
};
struct PlayCommand {
  std::string alias;
  std::optional<int> from;  // none: from where the device stands
  bool operator==(const PlayCommand&) const = default;
};
struct StopCommand {
  std::string alias;
  bool operator==(const StopCommand&) const = default;
};
struct CloseCommand {
  std::string alias;
  bool operator==(const CloseCommand&) const = default;
};

using SequencerCommand =
    std::variant<OpenCommand, SetTempoCommand, SeekCommand, PlayCommand, StopCommand, CloseCommand>;

// 0 with the command in `command`, or the error code of what is wrong with `text`.
[[nodiscard]] std::uint32_t parse_sequencer_command(std::string_view text, SequencerCommand& command);

// Carries `command` out on `sequencer`: 0 or the error code of the first failing step.
[[nodiscard]] std::uint32_t run_sequencer_command(Sequencer& sequencer, const SequencerCommand& command);

}  // namespace fretwright::win
