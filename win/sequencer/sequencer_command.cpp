/*
 * Reads a command string into one typed command, then carries that command out on a sequencer.
 * Parsing splits the text into words, picks the form by the first word and checks the exact word
 * count. The output command is assigned only when the whole string is valid, so after an error it
 * still holds its former value. Running needs no text and passes the sequencer's own error codes
 * back.
 */
#include "win/sequencer/sequencer_command.h"

#include <vector>

#include "win/sequencer/mci_command.h"
#include "win/sequencer/mci_errors.h"

namespace fretwright::win {

namespace {

using Words = std::vector<CommandWord>;

// open <type>!<element> alias <name>
std::uint32_t parse_open(const Words& words, SequencerCommand& command) {
  if (words.size() < 2) return mci_error::bad_parameter;
  const std::string& device_spec = words[1].text;
  // Splits at the first exclamation mark, so later ones stay in the file name: sequencer!a!b.mid
  // gives the element a!b.mid. The type is checked before the word count, so a wrong type is
  // reported even when the alias is missing.
  const std::size_t bang = device_spec.find('!');
  if (bang == std::string::npos || lower_case(device_spec.substr(0, bang)) != "sequencer")
    return mci_error::unknown_device_type;
  std::string element = device_spec.substr(bang + 1);
  if (element.empty() || words.size() != 4 || !is_keyword(words[2], "alias") || words[3].text.empty())
    return mci_error::bad_parameter;
  // The alias is put in lower case, as it is for the other verbs, so that Song and song reach the
  // same device. The file name keeps its case.
  command = OpenCommand{lower_case(words[3].text), std::move(element)};
  return 0;
}

// set <name> tempo <per cent>
std::uint32_t parse_set(const Words& words, const std::string& alias, SequencerCommand& command) {
  if (words.size() != 4 || !is_keyword(words[2], "tempo")) return mci_error::bad_parameter;
  const std::optional<int> percent = whole_number(words[3]);
  // Only the form of the number is checked here; 0 passes, and limits on the tempo are left to the
  // sequencer.
  if (!percent) return mci_error::value_out_of_range;
  command = SetTempoCommand{alias, *percent};
  return 0;
}

// seek <name> to start | seek <name> to <tick>
std::uint32_t parse_seek(const Words& words, const std::string& alias, SequencerCommand& command) {
  if (words.size() != 4 || !is_keyword(words[2], "to")) return mci_error::bad_parameter;
  if (is_keyword(words[3], "start")) {
    command = SeekCommand{alias, 0};
    return 0;
  }
  const std::optional<int> tick = whole_number(words[3]);
  if (!tick) return mci_error::value_out_of_range;
  command = SeekCommand{alias, *tick};
  return 0;
}

// play <name> | play <name> from <tick>
std::uint32_t parse_play(const Words& words, const std::string& alias, SequencerCommand& command) {
  if (words.size() == 2) {
    // No position means playing on from where the device stands, which differs from an explicit 0.
    command = PlayCommand{alias, std::nullopt};
    return 0;
  }
  if (words.size() != 4 || !is_keyword(words[2], "from")) return mci_error::bad_parameter;
  const std::optional<int> tick = whole_number(words[3]);
  if (!tick) return mci_error::value_out_of_range;
  command = PlayCommand{alias, *tick};
  return 0;
}

}  // namespace

std::uint32_t parse_sequencer_command(std::string_view text, SequencerCommand& command) {
  std::uint32_t error = 0;
  const Words words = split_command(text, error);
  if (error != 0) return error;
  if (words.empty()) return mci_error::unknown_command;
  const CommandWord& verb = words[0];
  if (is_keyword(verb, "open")) return parse_open(words, command);

  const bool known = is_keyword(verb, "set") || is_keyword(verb, "seek") || is_keyword(verb, "play") ||
                     is_keyword(verb, "stop") || is_keyword(verb, "close");
  // Tested before the word count, so that a lone unknown word gives unknown_command while a lone
  // "play" gives bad_parameter.
  if (!known) return mci_error::unknown_command;
  if (words.size() < 2) return mci_error::bad_parameter;
  const std::string alias = lower_case(words[1].text);
  if (is_keyword(verb, "set")) return parse_set(words, alias, command);
  if (is_keyword(verb, "seek")) return parse_seek(words, alias, command);
  if (is_keyword(verb, "play")) return parse_play(words, alias, command);
  // Only stop and close are left at this point, and both take a name and nothing more.
  if (words.size() != 2) return mci_error::bad_parameter;
  if (is_keyword(verb, "stop")) {
    command = StopCommand{alias};
  } else {
    command = CloseCommand{alias};
  }
  return 0;
}

std::uint32_t run_sequencer_command(Sequencer& sequencer, const SequencerCommand& command) {
  struct Runner {
    Sequencer& sequencer;
    std::uint32_t operator()(const OpenCommand& c) const { return sequencer.open(c.alias, c.file_name); }
    std::uint32_t operator()(const SetTempoCommand& c) const { return sequencer.set_tempo(c.alias, c.percent); }
    std::uint32_t operator()(const SeekCommand& c) const { return sequencer.seek(c.alias, c.tick); }
    std::uint32_t operator()(const PlayCommand& c) const {
      if (c.from) {
        // The seek has to come before the play; if it fails, its error is returned and nothing is
        // started.
        if (const std::uint32_t error = sequencer.seek(c.alias, *c.from); error != 0) return error;
      }
      return sequencer.play(c.alias);
    }
    std::uint32_t operator()(const StopCommand& c) const { return sequencer.stop(c.alias); }
    std::uint32_t operator()(const CloseCommand& c) const { return sequencer.close(c.alias); }
  };
  // The overload is chosen by the type held in the command, so a new command type without one here
  // does not compile.
  return std::visit(Runner{sequencer}, command);
}

}  // namespace fretwright::win
