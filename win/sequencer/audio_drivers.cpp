/*
 * Works out which audio drivers to try, from an environment variable, FluidSynth's default and the
 * drivers it was built with. FluidSynth is asked through short-lived settings objects, and the
 * names are copied into strings before those objects go.
 */
#include "win/sequencer/audio_drivers.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "win/sequencer/sequencer_options.h"

namespace fretwright::win {

namespace {

struct SettingsDeleter {
  void operator()(fluid_settings_t* settings) const { delete_fluid_settings(settings); }
};
using Settings = std::unique_ptr<fluid_settings_t, SettingsDeleter>;

// FluidSynth calls this for each option; `data` is the vector that fluid_audio_drivers passed in.
void add_option(void* data, const char*, const char* option) {
  static_cast<std::vector<std::string>*>(data)->emplace_back(option);
}

}  // namespace

SequencerOptions sequencer_options_from_environment() {
  SequencerOptions options;
  if (const char* driver = std::getenv(audio_driver_variable); driver != nullptr) options.audio_driver = driver;
  return options;
}

std::vector<std::string> audio_driver_candidates(std::string_view named, std::string_view fluid_default,
                                                 const std::vector<std::string>& built_in) {
  // A named driver is not checked against `built_in` and gets no fallback.
  if (!named.empty()) return {std::string(named)};
  std::vector<std::string> candidates;
  const auto add = [&candidates](std::string_view driver) {
    if (!driver.empty() && std::find(candidates.begin(), candidates.end(), driver) == candidates.end())
      candidates.emplace_back(driver);
  };
  add(fluid_default);
  // With "alsa" as default and alsa, jack and pulseaudio built in, the result is alsa, pulseaudio,
  // jack: the order is that of the desktop list, and the second alsa is dropped.
  for (std::string_view driver : desktop_audio_drivers) {
    if (std::find(built_in.begin(), built_in.end(), driver) != built_in.end()) add(driver);
  }
  return candidates;
}

std::string fluid_default_audio_driver() {
  const Settings settings(new_fluid_settings());
  if (!settings) return {};
  // A fresh settings object holds the default.
  char* driver = nullptr;
  if (fluid_settings_dupstr(settings.get(), "audio.driver", &driver) != FLUID_OK || driver == nullptr) return {};
  std::string name(driver);
  // The string is a copy made by FluidSynth's allocator, so it must go back through fluid_free.
  fluid_free(driver);
  return name;
}

std::vector<std::string> fluid_audio_drivers() {
  std::vector<std::string> drivers;
  const Settings settings(new_fluid_settings());
  if (settings) fluid_settings_foreach_option(settings.get(), "audio.driver", &drivers, &add_option);
  return drivers;
}

}  // namespace fretwright::win
