#pragma once
// Reads a Standard MIDI File (format 0, 1 or 2) into the score model,
// leniently: what a damaged file gets wrong becomes a warning in
// Score::warnings, and reading fails only when nothing sensible is left.
#include <cstdint>
#include <span>
#include <string>

#include "score.h"

namespace fretwright::midi {
class ByteSource;
}

namespace fretwright::score {

// On failure `message` names the file (`name`) and says why; `score` then
// holds nothing of use.
bool read_midi(midi::ByteSource& source, const std::string& name, Score& score, std::string& message);
bool read_midi_file(const std::string& path, Score& score, std::string& message);
bool read_midi_bytes(std::span<const std::uint8_t> bytes, const std::string& name, Score& score,
                     std::string& message);

}  // namespace fretwright::score
