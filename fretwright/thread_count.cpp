/*
 * Finds a default number of threads from the process's CPU affinity, or reads one from text, both
 * kept within 1 and max_threads.
 */
#include "fretwright/thread_count.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace fretwright::program {

int usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return std::min(CPU_COUNT(&set), max_threads);
  // hardware_concurrency may return 0 when unknown; the clamp makes that 1.
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(max_threads)));
}

bool parse_thread_count(std::string_view text, int& count) {
  // Six digits reach 999999 at most, so `value` cannot overflow.
  if (text.empty() || text.size() > 6) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > max_threads) return false;
  count = value;
  return true;
}

}  // namespace fretwright::program
