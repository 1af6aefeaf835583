#pragma once
// Which FluidSynth audio drivers the sequencer tries, in which order.
#include <string>
#include <string_view>
#include <vector>

namespace fretwright::win {

// The environment variable that names the one audio driver to use.
inline constexpr char audio_driver_variable[] = "FRETWRIGHT_AUDIO_DRIVER";

// The drivers of the desktop sound systems, tried after FluidSynth's default.
inline constexpr std::string_view desktop_audio_drivers[] = {"pipewire", "pulseaudio", "alsa", "jack"};

// `named` alone when it is not empty; otherwise `fluid_default` and then each of
// the desktop drivers that is among `built_in`, each once.
std::vector<std::string> audio_driver_candidates(std::string_view named, std::string_view fluid_default,
                                                 const std::vector<std::string>& built_in);

// FluidSynth's default audio driver and all the drivers it was built with.
std::string fluid_default_audio_driver();
std::vector<std::string> fluid_audio_drivers();

}  // namespace fretwright::win
