/*
 * Builds a FluidSynth synthesizer from the sequencer's options and opens audio outputs for it.
 * Settings are filled first, the synthesizer is made from them, and the sound font is loaded last.
 * The same settings object later carries each driver name tried for an output.
 */
#include "win/sequencer/synthesizer.h"

#include <algorithm>

#include "win/sequencer/audio_drivers.h"
#include "win/sequencer/mci_errors.h"
#include "win/sequencer/sound_font.h"

namespace fretwright::win {

namespace {

constexpr char file_driver[] = "file";

}  // namespace

std::uint32_t Synthesizer::create(const SequencerOptions& options, std::unique_ptr<Synthesizer>& synthesizer) {
  std::unique_ptr<Synthesizer> created(new Synthesizer);
  created->settings_ = new_fluid_settings();
  // Every early return destroys `created`, so the destructor must cope with a half-built object;
  // `synthesizer` is set only on success.
  if (created->settings_ == nullptr) return mci_error::synthesizer_failed;
  created->audio_drivers_ =
      audio_driver_candidates(options.audio_driver, fluid_default_audio_driver(), fluid_audio_drivers());
  if (!options.audio_file_name.empty() &&
      fluid_settings_setstr(created->settings_, "audio.file.name", options.audio_file_name.c_str()) != FLUID_OK)
    return mci_error::no_audio_output;
  if (fluid_settings_setnum(created->settings_, "synth.gain", playback_gain) != FLUID_OK)
    return mci_error::synthesizer_failed;

  created->synth_ = new_fluid_synth(created->settings_);
  if (created->synth_ == nullptr) return mci_error::synthesizer_failed;
  if (!load_first_sound_font(created->synth_, options.sound_font_candidates)) return mci_error::no_sound_font;
  synthesizer = std::move(created);
  return 0;
}

Synthesizer::~Synthesizer() {
  // The synthesizer was made from the settings and goes before them.
  if (synth_ != nullptr) delete_fluid_synth(synth_);
  if (settings_ != nullptr) delete_fluid_settings(settings_);
}

std::unique_ptr<AudioOutput> Synthesizer::open_output(fluid_audio_func_t render, void* data) {
  for (auto driver = audio_drivers_.begin(); driver != audio_drivers_.end(); ++driver) {
    if (fluid_settings_setstr(settings_, "audio.driver", driver->c_str()) != FLUID_OK) continue;
    std::unique_ptr<AudioOutput> output = *driver == file_driver ? open_file_output(settings_, render, data)
                                                                 : open_driver_output(settings_, render, data);
    if (!output) continue;
    // Moves the working driver to the front and keeps the order of the others: with {a, b, c} and
    // c working, the list becomes {c, a, b}.
    std::rotate(audio_drivers_.begin(), driver, driver + 1);
    return output;
  }
  return nullptr;
}

}  // namespace fretwright::win
