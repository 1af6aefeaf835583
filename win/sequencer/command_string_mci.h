#pragma once
// The command-string interface over a typed sequencer: each string is read into
// a command (sequencer_command.h) and carried out on the sequencer.
#include <memory>

#include "win/sequencer/mci.h"
#include "win/sequencer/sequencer.h"

namespace fretwright::win {

class CommandStringMci final : public MciInterface {
 public:
  explicit CommandStringMci(std::unique_ptr<Sequencer> sequencer) : sequencer_(std::move(sequencer)) {}

  // The return text is always empty: no command has one.
  std::uint32_t send_command(const char* command, char* return_text, unsigned return_length,
                             void* notify_window) override;
  void error_text(std::uint32_t code, char* text, unsigned length) override;

 private:
  std::unique_ptr<Sequencer> sequencer_;
};

}  // namespace fretwright::win
