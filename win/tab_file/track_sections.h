#pragma once
#include <cstdio>

#include "engine/engine.h"

namespace fretwright::win {

// The run writes track_separator in front of each track's output.
inline bool is_track_separator(int c) { return c == static_cast<unsigned char>(track_separator); }

// Reads past the `track_number`-th separator (nothing for 0); false when the
// file ends first.
bool skip_to_track(std::FILE* file, int track_number);

}  // namespace fretwright::win
