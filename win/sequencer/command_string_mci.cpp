/*
 * Turns a command string into a typed command and carries it out on the owned sequencer; a parse
 * error returns before the sequencer is touched.
 */
#include "win/sequencer/command_string_mci.h"

#include "win/sequencer/mci_errors.h"
#include "win/sequencer/sequencer_command.h"

namespace fretwright::win {

std::uint32_t CommandStringMci::send_command(const char* command, char* return_text, unsigned return_length, void*) {
  // Cleared before the first return, so the caller's buffer holds a terminated string on failure
  // too.
  mci_error::copy_text("", return_text, return_length);
  if (command == nullptr) return mci_error::unknown_command;
  SequencerCommand parsed;
  if (const std::uint32_t error = parse_sequencer_command(command, parsed); error != 0) return error;
  return run_sequencer_command(*sequencer_, parsed);
}

void CommandStringMci::error_text(std::uint32_t code, char* text, unsigned length) {
  mci_error::copy_text(mci_error::text_of(code), text, length);
}

}  // namespace fretwright::win
