#pragma once
// How much one file's document may hold. A measure of a part counts once
// when it is empty and once for every note sounding in it (a held note
// again in every measure it is tied into), so a few notes far apart or held
// for thousands of measures cannot make a document of gigabytes.
#include <cstddef>
#include <string>
#include <vector>

#include "score/score.h"

namespace fretwright::score {

struct DocumentBound {
  std::size_t measures = 100000;  // part-measures any file may have
  std::size_t per_note = 8;       // and this many more for each note of its parts
};

struct DocumentCut {
  bool cut = false;
  std::size_t kept = 0;  // measures before the cut
  Tick tick = 0;         // where the first measure left out starts
  std::size_t allowed = 0;
};

// The part-measures of `parts` (see above), and where to cut them to stay
// within `bound`; every measure fits when `cut` is false.
DocumentCut find_cut(const std::vector<Part>& parts, const std::vector<MeterChange>& meter_map, int division,
                     const DocumentBound& bound, std::size_t& part_measures);

// Drops the notes from `at` on and shortens those that sound past it.
void cut_parts(std::vector<Part>& parts, Tick at);

// The warning that says where the document stops.
std::string cut_warning(const DocumentCut& cut);

}  // namespace fretwright::score
