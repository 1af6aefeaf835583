#pragma once
// Where the measures start, from the meter map.
#include <vector>

#include "score/score.h"

namespace fretwright::score {

struct Measure {
  Tick start = 0;
  Tick length = 0;  // ticks of a full measure under its meter
  int numerator = 4;
  int denominator = 4;
};

// Measures covering [0, end) (at least one). A meter change that falls inside
// a measure starts a new measure there, so the measure before it is short.
// The count is bounded by `limit`: past it the last measure runs to `end`.
std::vector<Measure> measures_until(const std::vector<MeterChange>& meter_map, int division, Tick end,
                                    std::size_t limit = 1u << 20);

// The measure holding `tick` (at least 0), as measures_until would list it
// below its limit, found without listing the measures before it. `length`
// is its full length; a meter change after its start cuts it short.
Measure measure_at(const std::vector<MeterChange>& meter_map, int division, Tick tick);

}  // namespace fretwright::score
