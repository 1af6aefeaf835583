#pragma once
// The texts of the per-track items of the "&Tracks" menu.
#include <string>

namespace fretwright {
class Engine;
}

namespace fretwright::win {

// "Track %d (e)", "Track %d (E:%s)" or "Track %d (%s)" for the track at
// `index` (0 = first) of the engine's Song.
std::string track_item_text(const Engine& engine, int index);

}  // namespace fretwright::win
