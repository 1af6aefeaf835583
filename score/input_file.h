#pragma once
// A MIDI file read whole from disk, once it is known to be a regular file
// of a bounded size: a FIFO, a device or a folder named as input is refused
// before a byte is read, so that none of them can block or run on for ever.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "score/status.h"

namespace fretwright::score {

// A failure's message names the file and says why.
Status read_input_file(const std::string& path, std::size_t max_bytes, std::vector<std::uint8_t>& bytes);

}  // namespace fretwright::score
