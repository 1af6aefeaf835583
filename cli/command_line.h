#pragma once
#include "engine.h"

namespace fretwright::cli {

// The console front end: flags into the settings, usage and version texts,
// errors on standard output with exit status 255.
class CommandLine {
 public:
  explicit CommandLine(Engine& engine) : engine_(engine) {}

  // Returns only when the whole command line is accepted.
  void parse_command_line(int argc, char** argv);
  [[noreturn]] void fatal_error(const char* message);
  void print_usage(const char* program_name);

 private:
  [[noreturn]] void usage_and_exit(const char* program_name);
  void pause_for_return();
  [[noreturn]] void fatal_errorf(const char* format, const char* argument);

  Engine& engine_;
};

// Reads characters from standard input until a line feed or the end of input.
void wait_for_line_feed();

}  // namespace fretwright::cli
