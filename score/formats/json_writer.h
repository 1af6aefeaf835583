#pragma once
// The fingered score as one JSON document.
#include <string>

#include "score.h"

namespace fretwright::score {

std::string write_json(const FingeredScore& score);

}  // namespace fretwright::score
