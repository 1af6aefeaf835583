#pragma once
// A web page that shows the score (notation and tab, chord names, title) and
// plays it with a cursor, tempo and looping: the alphaTex document drawn by
// alphaTab in the browser. It opens from disk with no server and no network.
#include <string>

#include "score/formats/format.h"
#include "score/score.h"

namespace fretwright::score {

// With `layout.renderer` empty the page carries alphaTab, its fonts and its
// sound font inline (about 3 MB); else it loads them from that folder (a
// relative URL ending in '/'), as the pages of a batch share one copy.
// False when this build has no renderer (see page_assets_missing()) or when
// `sink` stops.
bool write_html(const FingeredScore& score, const FormatOptions& layout, const ByteSink& sink);

// One line about a part for a reader: its name, tuning, capo, notes and how
// much of it the hand can play, as the page and a batch's index show it.
std::string page_part_summary(const FingeredPart& part);

}  // namespace fretwright::score
