#pragma once
// Reads a Standard MIDI File (format 0, 1 or 2) into the score model,
// leniently: what a damaged file gets wrong becomes a warning in
// Score::warnings, and reading fails only when nothing sensible is left.
#include <cstdint>
#include <span>
#include <string>

#include "score/score.h"
#include "score/status.h"

namespace fretwright::midi {
class ByteSource;
}

namespace fretwright::score {

// A failure's message names the file (`name`) and says why; `score` then
// holds nothing of use.
Status read_midi(midi::ByteSource& source, const std::string& name, Score& score);
Status read_midi_file(const std::string& path, Score& score);
Status read_midi_bytes(std::span<const std::uint8_t> bytes, const std::string& name, Score& score);

}  // namespace fretwright::score
