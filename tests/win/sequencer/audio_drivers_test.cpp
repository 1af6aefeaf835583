/*
 * Checks which audio drivers are tried and in what order, and that an environment variable can
 * name one. The order is tested with driver lists passed in, so those results do not depend on the
 * machine, while the second test asks the FluidSynth in use for its real drivers and default.
 */
#include "win/sequencer/audio_drivers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "win/sequencer/sequencer_options.h"

namespace fretwright::win {
namespace {

TEST(AudioDriverCandidates, DefaultFirstThenTheDesktopDriversBuiltIn) {
  struct Case {
    const char* what;
    std::string named;
    std::string fluid_default;
    std::vector<std::string> built_in;
    std::vector<std::string> candidates;
  };
  const std::vector<std::string> debian = {"alsa", "file", "jack", "oss", "pulseaudio", "sdl2"};
  // In the Debian row alsa leads as the default, and file, oss and sdl2 are left out although they
  // are built in. sdl2 becomes a candidate in the row where it is itself the default.
  const Case cases[] = {
      {"Debian's build", "", "alsa", debian, {"alsa", "pulseaudio", "jack"}},
      {"a build with PipeWire",
       "",
       "pipewire",
       {"pipewire", "alsa", "jack", "pulseaudio"},
       {"pipewire", "pulseaudio", "alsa", "jack"}},
      {"a default off the list", "", "sdl2", debian, {"sdl2", "pulseaudio", "alsa", "jack"}},
      {"no default", "", "", {"jack"}, {"jack"}},
      {"named: that one alone", "pulseaudio", "alsa", debian, {"pulseaudio"}},
      {"named, even when not built in", "coreaudio", "alsa", debian, {"coreaudio"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(audio_driver_candidates(c.named, c.fluid_default, c.built_in), c.candidates) << c.what;
}

TEST(AudioDriverCandidates, FluidSynthsOwnDefaultIsOneOfItsDrivers) {
  const std::vector<std::string> drivers = fluid_audio_drivers();
  ASSERT_FALSE(drivers.empty());
  EXPECT_NE(std::find(drivers.begin(), drivers.end(), fluid_default_audio_driver()), drivers.end());
}

TEST(SequencerOptionsFromEnvironment, TheVariableNamesTheDriver) {
  // The final 1 replaces a value already set, so the test does not depend on the environment it
  // was started in.
  ASSERT_EQ(::setenv(audio_driver_variable, "jack", 1), 0);
  EXPECT_EQ(sequencer_options_from_environment().audio_driver, "jack");
  // The variable belongs to the whole process, so clearing it also keeps "jack" from reaching
  // tests that run later.
  ASSERT_EQ(::unsetenv(audio_driver_variable), 0);
  EXPECT_EQ(sequencer_options_from_environment().audio_driver, "");
}

}  // namespace
}  // namespace fretwright::win
