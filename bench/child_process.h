#pragma once
// Runs a program as a child on one CPU and measures it as the operating
// system sees it: wall time, CPU time and peak resident memory.
#include <string>
#include <vector>

namespace fretwright::bench {

struct ChildResult {
  int exit_status = -1;  // -1 when it did not exit normally
  double wall_seconds = 0;
  double cpu_seconds = 0;
  long peak_rss_kib = 0;
};

// Standard output goes to `stdout_path` (created or truncated); the child
// runs on `cpu` alone.
ChildResult run_child(const std::vector<std::string>& argv, const std::string& stdout_path, int cpu);

// The highest-numbered CPU this process may use (CPU 0 tends to take the
// system's interrupts).
int last_allowed_cpu();

}  // namespace fretwright::bench
