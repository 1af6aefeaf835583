#include "measures.h"

#include <algorithm>

namespace fretwright::score {

namespace {

Tick measure_length(const MeterChange& meter, int division) {
  const int denominator = std::max(1, meter.denominator);
  const Tick length = Tick{4} * division * std::max(1, meter.numerator) / denominator;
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
    if (next_change < meter_map.size() && meter_map[next_change].tick < stop) stop = meter_map[next_change].tick;
    if (measures.size() + 1 >= limit) stop = std::max(stop, end);
    measures.push_back({start, length, meter.numerator, meter.denominator});
    start = stop;
    while (next_change < meter_map.size() && meter_map[next_change].tick <= start) meter = meter_map[next_change++];
  } while (start < end);
  return measures;
}

}  // namespace fretwright::score
