#pragma once
// The sequencer beneath the command strings: a device per alias, driven by typed
// commands. Every operation gives 0 or an error code of mci_errors.h.
#include <cstdint>
#include <string>

namespace fretwright::win {

class Sequencer {
 public:
  virtual ~Sequencer() = default;
  // Opens the MIDI file `file_name` as a device named `alias`, stopped at its start.
  virtual std::uint32_t open(const std::string& alias, const std::string& file_name) = 0;
  // 100 plays the file at its own tempo; 50 at half of it.
  virtual std::uint32_t set_tempo(const std::string& alias, int percent) = 0;
  // Stops the music and moves to `tick` of the file.
  virtual std::uint32_t seek(const std::string& alias, int tick) = 0;
  // Plays on from where the device stands; returns at once.
  virtual std::uint32_t play(const std::string& alias) = 0;
  virtual std::uint32_t stop(const std::string& alias) = 0;
  // Stops the music and releases the device; the alias is free again.
  virtual std::uint32_t close(const std::string& alias) = 0;
};

}  // namespace fretwright::win
