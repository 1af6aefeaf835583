/*
 * Builds a track's menu text from its label and whether the engine finds it empty.
 */
#include "win/shell/track_items.h"

#include <cstdio>

#include "engine/engine.h"

namespace fretwright::win {

// Index 0 labelled "Bass" gives "Track 1 (Bass)", or "Track 1 (E:Bass)" when the track is empty.
std::string track_item_text(const Engine& engine, int index) {
  const char* label = engine.track_label(index);
  if (label == nullptr) label = "";
  // snprintf cuts a longer text to 159 characters and its zero.
  char text[160];
  if (!engine.track_is_empty(index)) {
    std::snprintf(text, sizeof text, "Track %d (%s)", index + 1, label);
  } else if (*label == '\0') {
    std::snprintf(text, sizeof text, "Track %d (e)", index + 1);
  } else {
    std::snprintf(text, sizeof text, "Track %d (E:%s)", index + 1, label);
  }
  return text;
}

}  // namespace fretwright::win
