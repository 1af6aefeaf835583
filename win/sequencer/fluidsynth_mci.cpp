// The command strings of the sequencer layer:
//   open sequencer!<file> alias <name>
//   set <name> tempo <per cent>
//   seek <name> to start | seek <name> to <tick>
//   play <name> | play <name> from <tick>
//   close <name>
// Keywords and names are compared without case; positions are MIDI ticks.
// Closing a name that is not open gives mci_error::unknown_alias and changes nothing.
// The sound font stays loaded after a close, for the next open.
#include <map>
#include <string>
#include <vector>

#include "mci.h"
#include "mci_command.h"
#include "mci_errors.h"
#include "sequencer_device.h"

namespace fretwright::win {

namespace {

using Words = std::vector<CommandWord>;

class FluidSynthMci final : public MciInterface {
 public:
  explicit FluidSynthMci(SequencerOptions options) : options_(std::move(options)) {}

  std::uint32_t send_command(const char* command, char* return_text, unsigned return_length,
                             void*) override {
    mci_error::copy_text("", return_text, return_length);
    if (command == nullptr) return mci_error::unknown_command;
    std::uint32_t error = 0;
    const Words words = split_command(command, error);
    if (error != 0) return error;
    if (words.empty()) return mci_error::unknown_command;

    const CommandWord& verb = words[0];
    if (is_keyword(verb, "open")) return open(words);
    if (is_keyword(verb, "close")) return close(words);
    if (is_keyword(verb, "set")) return with_device(words, &FluidSynthMci::set);
    if (is_keyword(verb, "seek")) return with_device(words, &FluidSynthMci::seek);
    if (is_keyword(verb, "play")) return with_device(words, &FluidSynthMci::play);
    return mci_error::unknown_command;
  }

  void error_text(std::uint32_t code, char* text, unsigned length) override {
    mci_error::copy_text(mci_error::text_of(code), text, length);
  }

 private:
  using DeviceCommand = std::uint32_t (FluidSynthMci::*)(SequencerDevice&, const Words&);

  // open <type>!<element> alias <name>
  std::uint32_t open(const Words& words) {
    if (words.size() < 2) return mci_error::bad_parameter;
    const std::string& device_spec = words[1].text;
    const std::size_t bang = device_spec.find('!');
    if (bang == std::string::npos || lower_case(device_spec.substr(0, bang)) != "sequencer")
      return mci_error::unknown_device_type;
    const std::string element = device_spec.substr(bang + 1);
    if (element.empty() || words.size() != 4 || !is_keyword(words[2], "alias") ||
        words[3].text.empty())
      return mci_error::bad_parameter;
    const std::string alias = lower_case(words[3].text);
    if (devices_.count(alias) != 0) return mci_error::alias_in_use;

    std::unique_ptr<SequencerDevice> device;
    if (const std::uint32_t error = SequencerDevice::open(element, options_, spare_, device); error != 0)
      return error;
    devices_[alias] = std::move(device);
    return 0;
  }

  // close <name>
  std::uint32_t close(const Words& words) {
    if (words.size() != 2) return mci_error::bad_parameter;
    const auto found = devices_.find(lower_case(words[1].text));
    if (found == devices_.end()) return mci_error::unknown_alias;
    spare_ = found->second->close();
    devices_.erase(found);
    return 0;
  }

  std::uint32_t with_device(const Words& words, DeviceCommand command) {
    if (words.size() < 2) return mci_error::bad_parameter;
    const auto found = devices_.find(lower_case(words[1].text));
    if (found == devices_.end()) return mci_error::unknown_alias;
    return (this->*command)(*found->second, words);
  }

  // set <name> tempo <per cent>
  std::uint32_t set(SequencerDevice& device, const Words& words) {
    if (words.size() != 4 || !is_keyword(words[2], "tempo")) return mci_error::bad_parameter;
    const std::optional<int> percent = whole_number(words[3]);
    if (!percent) return mci_error::value_out_of_range;
    return device.set_tempo(*percent);
  }

  // seek <name> to start | seek <name> to <tick>
  std::uint32_t seek(SequencerDevice& device, const Words& words) {
    if (words.size() != 4 || !is_keyword(words[2], "to")) return mci_error::bad_parameter;
    if (is_keyword(words[3], "start")) return device.seek(0);
    const std::optional<int> tick = whole_number(words[3]);
    if (!tick) return mci_error::value_out_of_range;
    return device.seek(*tick);
  }

  // play <name> | play <name> from <tick>
  std::uint32_t play(SequencerDevice& device, const Words& words) {
    if (words.size() == 2) return device.play();
    if (words.size() != 4 || !is_keyword(words[2], "from")) return mci_error::bad_parameter;
    const std::optional<int> tick = whole_number(words[3]);
    if (!tick) return mci_error::value_out_of_range;
    if (const std::uint32_t error = device.seek(*tick); error != 0) return error;
    return device.play();
  }

  SequencerOptions options_;
  // The synthesizer of the last device closed, with its sound font still loaded.
  std::unique_ptr<Synthesizer> spare_;
  std::map<std::string, std::unique_ptr<SequencerDevice>> devices_;
};

}  // namespace

std::unique_ptr<MciInterface> make_fluidsynth_mci() {
  return make_fluidsynth_mci(sequencer_options_from_environment());
}

std::unique_ptr<MciInterface> make_fluidsynth_mci(const SequencerOptions& options) {
  return std::make_unique<FluidSynthMci>(options);
}

}  // namespace fretwright::win
