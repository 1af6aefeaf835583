#include "win/sequencer/sequencer_device.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "win/sequencer/limited_render.h"
#include "win/sequencer/mci_errors.h"

namespace fretwright::win {

namespace {

// Any file that starts like a Standard MIDI File is handed to the player, whatever
// its size; the player reads it itself.
std::uint32_t check_midi_file(const std::string& file_name) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(file_name, error);
  if (status.type() == fs::file_type::not_found) return mci_error::file_not_found;
  if (error || !fs::is_regular_file(status)) return mci_error::file_unreadable;
  std::ifstream in(file_name, std::ios::binary);
  if (!in) return mci_error::file_unreadable;
  char tag[4] = {};
  in.read(tag, sizeof tag);
  if (in.gcount() != sizeof tag || std::memcmp(tag, "MThd", sizeof tag) != 0) return mci_error::not_a_midi_file;
  return 0;
}

// Ends every voice still sounding, so that the next device starts in silence. The
// voices end only as the synthesizer renders, so a few blocks are rendered here,
// with no audio output attached.
void silence(fluid_synth_t* synth) {
  fluid_synth_all_sounds_off(synth, -1);
  constexpr int block = 64;
  float left[block];
  float right[block];
  for (int i = 0; i < 16 && fluid_synth_get_active_voice_count(synth) > 0; ++i)
    fluid_synth_write_float(synth, block, left, 0, 1, right, 0, 1);
  fluid_synth_system_reset(synth);
}

}  // namespace

std::uint32_t SequencerDevice::open(const std::string& file_name, const SequencerOptions& options,
                                    std::unique_ptr<Synthesizer>& spare, std::unique_ptr<SequencerDevice>& device) {
  if (const std::uint32_t error = check_midi_file(file_name); error != 0) return error;

  std::unique_ptr<SequencerDevice> opened(new SequencerDevice);
  if (spare) {
    opened->synthesizer_ = std::move(spare);
  } else if (const std::uint32_t error = Synthesizer::create(options, opened->synthesizer_); error != 0) {
    return error;
  }

  std::uint32_t error = 0;
  opened->player_ = new_fluid_player(opened->synthesizer_->synth());
  if (opened->player_ == nullptr) {
    error = mci_error::synthesizer_failed;
  } else if (fluid_player_add(opened->player_, file_name.c_str()) != FLUID_OK) {
    error = mci_error::file_unreadable;
  } else {
    double sample_rate = 44100.0;
    fluid_settings_getnum(opened->synthesizer_->settings(), "synth.sample-rate", &sample_rate);
    opened->limiter_.emplace(sample_rate);
    // Last, so that the output starts only once everything it plays is in place.
    opened->output_ = opened->synthesizer_->open_output(&SequencerDevice::render, opened.get());
    if (!opened->output_)
      error = options.audio_driver.empty() ? mci_error::no_audio_output : mci_error::audio_driver_failed;
  }
  if (error != 0) {
    spare = opened->close();
    return error;
  }
  device = std::move(opened);
  return 0;
}

SequencerDevice::~SequencerDevice() { release_player(); }

std::unique_ptr<Synthesizer> SequencerDevice::close() {
  release_player();
  if (synthesizer_) silence(synthesizer_->synth());
  return std::move(synthesizer_);
}

void SequencerDevice::release_player() {
  // The audio thread goes first, so that nothing renders while the player goes.
  output_.reset();
  if (player_ != nullptr) {
    fluid_player_stop(player_);
    delete_fluid_player(player_);
  }
  player_ = nullptr;
}

int SequencerDevice::render(void* data, int length, int, float*[], int channel_count, float* out[]) {
  auto& device = *static_cast<SequencerDevice*>(data);
  return render_limited(device.synthesizer_->synth(), *device.limiter_, length, channel_count, out);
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

std::uint32_t SequencerDevice::stop() {
  if (fluid_player_stop(player_) != FLUID_OK) return mci_error::synthesizer_failed;
  return 0;
}

std::uint32_t SequencerDevice::play() {
  if (fluid_player_play(player_) != FLUID_OK) return mci_error::synthesizer_failed;
  return 0;
}

}  // namespace fretwright::win
