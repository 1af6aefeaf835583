#pragma once
// The sequencer over FluidSynth: each alias a device that plays its MIDI file
// through an audio output of its own. Closing a name that is not open gives
// mci_error::unknown_alias and changes nothing. The sound font stays loaded
// after a close, for the next open.
#include <map>
#include <memory>
#include <string>

#include "win/sequencer/sequencer.h"
#include "win/sequencer/sequencer_device.h"
#include "win/sequencer/sequencer_options.h"
#include "win/sequencer/synthesizer.h"

namespace fretwright::win {

class FluidSynthSequencer final : public Sequencer {
 public:
  explicit FluidSynthSequencer(SequencerOptions options) : options_(std::move(options)) {}

  std::uint32_t open(const std::string& alias, const std::string& file_name) override;
  std::uint32_t set_tempo(const std::string& alias, int percent) override;
  std::uint32_t seek(const std::string& alias, int tick) override;
  std::uint32_t play(const std::string& alias) override;
  std::uint32_t stop(const std::string& alias) override;
  std::uint32_t close(const std::string& alias) override;

 private:
  // The device open under `alias`, or null.
  SequencerDevice* device(const std::string& alias);

  SequencerOptions options_;
  // The synthesizer of the last device closed, with its sound font still loaded.
  std::unique_ptr<Synthesizer> spare_;
  std::map<std::string, std::unique_ptr<SequencerDevice>> devices_;
};

}  // namespace fretwright::win
