/*
 * Keeps one open device per alias and passes tempo, seek, play and stop on to the device found
 * under that alias. Aliases are compared exactly, so names must arrive in one case, as the command
 * parser gives them in lower case. A close hands the device's synthesizer to a shared spare slot,
 * which the next open is given.
 */
#include "win/sequencer/fluidsynth_sequencer.h"

#include "win/sequencer/command_string_mci.h"
#include "win/sequencer/mci_errors.h"

namespace fretwright::win {

std::uint32_t FluidSynthSequencer::open(const std::string& alias, const std::string& file_name) {
  if (devices_.count(alias) != 0) return mci_error::alias_in_use;
  std::unique_ptr<SequencerDevice> opened;
  if (const std::uint32_t error = SequencerDevice::open(file_name, options_, spare_, opened); error != 0) return error;
  // Entered only after the open has succeeded, so a failed open leaves the alias free for another
  // try.
  devices_[alias] = std::move(opened);
  return 0;
}

std::uint32_t FluidSynthSequencer::set_tempo(const std::string& alias, int percent) {
  SequencerDevice* found = device(alias);
  return found == nullptr ? mci_error::unknown_alias : found->set_tempo(percent);
}

std::uint32_t FluidSynthSequencer::seek(const std::string& alias, int tick) {
  SequencerDevice* found = device(alias);
  return found == nullptr ? mci_error::unknown_alias : found->seek(tick);
}

std::uint32_t FluidSynthSequencer::play(const std::string& alias) {
  SequencerDevice* found = device(alias);
  return found == nullptr ? mci_error::unknown_alias : found->play();
}

std::uint32_t FluidSynthSequencer::stop(const std::string& alias) {
  SequencerDevice* found = device(alias);
  return found == nullptr ? mci_error::unknown_alias : found->stop();
}

std::uint32_t FluidSynthSequencer::close(const std::string& alias) {
  const auto found = devices_.find(alias);
  if (found == devices_.end()) return mci_error::unknown_alias;
  // The synthesizer has to be taken out before the erase destroys the device. The assignment
  // releases a spare still held from an earlier close, so at most one is kept.
  spare_ = found->second->close();
  devices_.erase(found);
  return 0;
}

SequencerDevice* FluidSynthSequencer::device(const std::string& alias) {
  const auto found = devices_.find(alias);
  return found == devices_.end() ? nullptr : found->second.get();
}

std::unique_ptr<MciInterface> make_fluidsynth_mci() {
  return make_fluidsynth_mci(sequencer_options_from_environment());
}

std::unique_ptr<MciInterface> make_fluidsynth_mci(const SequencerOptions& options) {
  return std::make_unique<CommandStringMci>(std::make_unique<FluidSynthSequencer>(options));
}

}  // namespace fretwright::win
