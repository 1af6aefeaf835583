#pragma once
// How many threads a command may use: the cores it may run on, or a number
// the user gives.
#include <string_view>

namespace fretwright::program {

constexpr int max_threads = 1024;

// The cores this process may run on (a CPU set or a container may allow
// fewer than the machine has), at most max_threads.
int usable_cores();

// A count of 1 to max_threads in decimal digits; false for anything else.
bool parse_thread_count(std::string_view text, int& count);

}  // namespace fretwright::program
