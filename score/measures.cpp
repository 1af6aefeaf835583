/*
 * Derives measures from a meter map, which must be sorted by tick: measures_until walks them from
 * tick 0, while measure_at finds the ruling meter by binary search and computes the start.
 */
#include "score/measures.h"

#include <algorithm>

namespace fretwright::score {

namespace {

Tick measure_length(const MeterChange& meter, int division) {
  const int denominator = std::max(1, meter.denominator);
  // 6/8 at 480 ticks a quarter: 4 * 480 * 6 / 8 = 1440.
  const Tick length = Tick{4} * division * std::max(1, meter.numerator) / denominator;
  // At least 1, so the loop in measures_until advances and measure_at does not divide by zero.
  return std::max<Tick>(1, length);
}

}  // namespace

std::vector<Measure> measures_until(const std::vector<MeterChange>& meter_map, int division, Tick end,
                                    std::size_t limit) {
  std::vector<Measure> measures;
  MeterChange meter;
  std::size_t next_change = 0;
  while (next_change < meter_map.size() && meter_map[next_change].tick <= 0) meter = meter_map[next_change++];
  Tick start = 0;
  do {
    Tick length = measure_length(meter, division);
    Tick stop = start + length;
    // With 4/4 at division 480 and a change at 1000, the first measure stops at 1000 but keeps
    // length 1920.
    if (next_change < meter_map.size() && meter_map[next_change].tick < stop) stop = meter_map[next_change].tick;
    if (measures.size() + 1 >= limit) stop = std::max(stop, end);
    measures.push_back({start, length, meter.numerator, meter.denominator});
    start = stop;
    while (next_change < meter_map.size() && meter_map[next_change].tick <= start) meter = meter_map[next_change++];
  } while (start < end);
  return measures;
}

Measure measure_at(const std::vector<MeterChange>& meter_map, int division, Tick tick) {
  tick = std::max<Tick>(tick, 0);
  // Every meter change starts a measure; the last one at or before `tick` rules it.
  const auto after = std::upper_bound(meter_map.begin(), meter_map.end(), tick,
                                      [](Tick t, const MeterChange& change) { return t < change.tick; });
  MeterChange meter;
  if (after != meter_map.begin()) meter = *(after - 1);
  const Tick origin = std::max<Tick>(meter.tick, 0);
  const Tick length = measure_length(meter, division);
  // Integer division rounds down to a measure start: origin 1000, length 1440 and tick 3000 give
  // 1000 + 1 * 1440 = 2440.
  return {origin + (tick - origin) / length * length, length, meter.numerator, meter.denominator};
}

}  // namespace fretwright::score
