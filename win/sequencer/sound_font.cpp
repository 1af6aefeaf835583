/*
 * Finds a General MIDI sound font among a list of paths and loads the first one FluidSynth accepts
 * into a synthesizer.
 */
#include "win/sequencer/sound_font.h"

#include <filesystem>
#include <system_error>

#include "win/sequencer/sequencer_options.h"

namespace fretwright::win {

std::vector<std::string> default_sound_font_candidates() {
  return {
      "/usr/share/sounds/sf2/default-GM.sf2",  // Debian's default-GM alternative
      "/usr/share/sounds/sf3/default-GM.sf3",
      "/usr/share/sounds/sf2/TimGM6mb.sf2",    // timgm6mb-soundfont
      "/usr/share/sounds/sf2/FluidR3_GM.sf2",  // fluid-soundfont-gm
      "/usr/share/sounds/sf3/MuseScore_General.sf3",
      "/usr/share/soundfonts/default.sf2",  // other distributions
      "/usr/share/soundfonts/FluidR3_GM.sf2",        "/usr/share/soundfonts/default.sf3",
      "/usr/share/soundfonts/FluidR3_GM.sf3",
  };
}

bool load_first_sound_font(fluid_synth_t* synth, const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    std::error_code error;
    // With an error_code a path that is missing or cannot be examined just fails this test; the
    // overload without one could throw and end the search.
    if (!std::filesystem::is_regular_file(candidate, error)) continue;
    if (!fluid_is_soundfont(candidate.c_str())) continue;
    // The last argument resets the channels' presets, so they pick up the instruments of the new
    // font. A file that fails to load only moves the search on.
    if (fluid_synth_sfload(synth, candidate.c_str(), 1) != FLUID_FAILED) return true;
  }
  return false;
}

}  // namespace fretwright::win
