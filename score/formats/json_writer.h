#pragma once
// The fingered score as one JSON document.
#include <string>

#include "score/formats/format.h"
#include "score/score.h"

namespace fretwright::score {

std::string write_json(const FingeredScore& score);

// The same document handed to `sink` in pieces of a few hundred kilobytes, so a long score is
// never held whole in memory; stops and returns false as soon as `sink` does.
bool write_json(const FingeredScore& score, const ByteSink& sink);

}  // namespace fretwright::score
