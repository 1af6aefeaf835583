/*
 * Finds a track by counting separators from the current position, so the file must be at its
 * start.
 */
#include "win/tab_file/track_sections.h"

namespace fretwright::win {

bool skip_to_track(std::FILE* file, int track_number) {
  for (int separators = 0; separators < track_number;) {
    const int c = std::getc(file);
    if (c == EOF) return false;
    if (is_track_separator(c)) ++separators;
  }
  return true;
}

}  // namespace fretwright::win
