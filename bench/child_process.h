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

// Standard output goes to `stdout_path` (created or truncated).
ChildResult run_child(const std::vector<std::string>& argv, const std::string& stdout_path);

// The one CPU children are pinned to: the first that this process may use.
int benchmark_cpu();

}  // namespace fretwright::bench
