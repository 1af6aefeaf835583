#pragma once
// From the tracks of a file to the guitar parts to be fingered.
#include <vector>

#include "score/score.h"

namespace fretwright::score {

struct PartOptions {
  bool merge_voices = true;  // tracks "Name:upper" and "Name:lower" of one program become one part
  std::vector<int> tracks;   // 1-based track numbers to take; empty for all
};

struct Parts {
  std::vector<Part> parts;
  std::vector<SkippedTrack> skipped;
};

// Each track is split by channel; channel 10 is skipped as percussion.
// Voices of one instrument are merged in the place of their first track, and
// then every part is named without its voice ("Guitar:upperVoice" is "Guitar").
Parts build_parts(const Score& score, const PartOptions& options);

}  // namespace fretwright::score
