#pragma once
// The commands of `fretwright`; each returns the process's exit status:
// 0 done, 1 a file could not be read or written, 2 a usage error.
#include <string>
#include <vector>

namespace fretwright::program {

constexpr int status_ok = 0;
constexpr int status_failed = 1;
constexpr int status_usage = 2;

// `args` are the command's own arguments, after its name.
int run_convert(const std::vector<std::string>& args);
int run_analyse(const std::vector<std::string>& args);
int run_batch(const std::vector<std::string>& args);

// Prints "fretwright: <message>" and the hint to --help on standard error.
int usage_error(const std::string& command, const std::string& message);

}  // namespace fretwright::program
