#include "synthesizer.h"

#include "mci_errors.h"
#include "sound_font.h"

namespace fretwright::win {

std::uint32_t Synthesizer::create(const SequencerOptions& options,
                                  std::unique_ptr<Synthesizer>& synthesizer) {
  std::unique_ptr<Synthesizer> created(new Synthesizer);
  created->settings_ = new_fluid_settings();
  if (created->settings_ == nullptr) return mci_error::synthesizer_failed;
  // The audio output is opened later, by each device, from these settings.
  if (!options.audio_driver.empty() &&
      fluid_settings_setstr(created->settings_, "audio.driver", options.audio_driver.c_str()) !=
          FLUID_OK)
    return mci_error::no_audio_output;
  if (!options.audio_file_name.empty() &&
      fluid_settings_setstr(created->settings_, "audio.file.name",
                            options.audio_file_name.c_str()) != FLUID_OK)
    return mci_error::no_audio_output;

  created->synth_ = new_fluid_synth(created->settings_);
  if (created->synth_ == nullptr) return mci_error::synthesizer_failed;
  if (!load_first_sound_font(created->synth_, options.sound_font_candidates))
    return mci_error::no_sound_font;
  synthesizer = std::move(created);
  return 0;
}

Synthesizer::~Synthesizer() {
  if (synth_ != nullptr) delete_fluid_synth(synth_);
  if (settings_ != nullptr) delete_fluid_settings(settings_);
}

}  // namespace fretwright::win
