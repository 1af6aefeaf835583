#include "sequencer_device.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "mci_errors.h"
#include "sound_font.h"

namespace fretwright::win {

namespace {

// Far beyond any real MIDI file; a larger file is not read into memory.
constexpr std::uintmax_t largest_midi_file = 16u << 20;
constexpr std::size_t midi_header_size = 14;

std::uint32_t read_midi_file(const std::string& file_name, std::vector<char>& bytes) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(file_name, error);
  if (status.type() == fs::file_type::not_found) return mci_error::file_not_found;
  if (error || !fs::is_regular_file(status)) return mci_error::file_unreadable;
  const std::uintmax_t size = fs::file_size(file_name, error);
  if (error) return mci_error::file_unreadable;
  if (size < midi_header_size || size > largest_midi_file) return mci_error::not_a_midi_file;

  std::ifstream in(file_name, std::ios::binary);
  if (!in) return mci_error::file_unreadable;
  bytes.resize(static_cast<std::size_t>(size));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.gcount() < static_cast<std::streamsize>(midi_header_size)) return mci_error::file_unreadable;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (std::memcmp(bytes.data(), "MThd", 4) != 0) return mci_error::not_a_midi_file;
  return 0;
}

}  // namespace

std::uint32_t SequencerDevice::open(const std::string& file_name, const SequencerOptions& options,
                                    std::unique_ptr<SequencerDevice>& device) {
  std::vector<char> bytes;
  if (const std::uint32_t error = read_midi_file(file_name, bytes); error != 0) return error;

  std::unique_ptr<SequencerDevice> opened(new SequencerDevice);
  opened->settings_ = new_fluid_settings();
  if (opened->settings_ == nullptr) return mci_error::synthesizer_failed;
  if (!options.audio_driver.empty() &&
      fluid_settings_setstr(opened->settings_, "audio.driver", options.audio_driver.c_str()) !=
          FLUID_OK)
    return mci_error::no_audio_output;
  if (!options.audio_file_name.empty() &&
      fluid_settings_setstr(opened->settings_, "audio.file.name",
                            options.audio_file_name.c_str()) != FLUID_OK)
    return mci_error::no_audio_output;

  opened->synth_ = new_fluid_synth(opened->settings_);
  if (opened->synth_ == nullptr) return mci_error::synthesizer_failed;
  if (!load_first_sound_font(opened->synth_, options.sound_font_candidates))
    return mci_error::no_sound_font;

  opened->player_ = new_fluid_player(opened->synth_);
  if (opened->player_ == nullptr) return mci_error::synthesizer_failed;
  if (fluid_player_add_mem(opened->player_, bytes.data(), bytes.size()) != FLUID_OK)
    return mci_error::not_a_midi_file;

  // Last, so that the output starts only once everything it plays is in place.
  opened->driver_ = new_fluid_audio_driver(opened->settings_, opened->synth_);
  if (opened->driver_ == nullptr) return mci_error::no_audio_output;

  device = std::move(opened);
  return 0;
}

SequencerDevice::~SequencerDevice() {
  // The audio thread goes first, so nothing renders while the rest is taken down.
  if (driver_ != nullptr) delete_fluid_audio_driver(driver_);
  if (player_ != nullptr) {
    fluid_player_stop(player_);
    delete_fluid_player(player_);
  }
  if (synth_ != nullptr) delete_fluid_synth(synth_);
  if (settings_ != nullptr) delete_fluid_settings(settings_);
}

std::uint32_t SequencerDevice::set_tempo(int percent) {
  if (percent < 1 || percent > 100000) return mci_error::value_out_of_range;
  if (fluid_player_set_tempo(player_, FLUID_PLAYER_TEMPO_INTERNAL, percent / 100.0) != FLUID_OK)
    return mci_error::value_out_of_range;
  return 0;
}

std::uint32_t SequencerDevice::seek(int tick) {
  if (fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING) fluid_player_stop(player_);
  if (fluid_player_seek(player_, tick) != FLUID_OK) return mci_error::value_out_of_range;
  return 0;
}

std::uint32_t SequencerDevice::play() {
  if (fluid_player_play(player_) != FLUID_OK) return mci_error::synthesizer_failed;
  return 0;
}

}  // namespace fretwright::win
