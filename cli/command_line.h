#pragma once
#include <cstdio>
#include <optional>
#include <string>

#include "engine/engine.h"

namespace fretwright::cli {

inline constexpr int exit_failure_status = 255;

// The console front end: flags into the settings, usage and version texts,
// errors on the console. Nothing here ends the process: a rejected command
// line or a failed run gives the status for main to end with.
class CommandLine {
 public:
  // `console` takes the usage text and the errors, `keyboard` gives the
  // answers to the pauses; standard output and input in the program.
  CommandLine(Engine& engine, std::FILE* console = stdout, std::FILE* keyboard = stdin);

  // Empty when the whole command line is accepted; otherwise the exit status
  // (255), after the usage text or the error has been shown.
  std::optional<int> parse_command_line(int argc, char** argv);
  // Shows the message (none when empty) and stops the engine's run.
  void fatal_error(const char* message);
  void print_usage(const char* program_name);
  // Reads characters from the keyboard until a line feed or the end of input.
  void wait_for_line_feed();

  // What the command line chose, for the run.
  const ConversionSettings& settings() const { return settings_; }
  const std::string& midi_file_name() const { return midi_file_name_; }

 private:
  int usage_failure(const char* program_name);
  void pause_for_return();

  Engine& engine_;
  ConversionSettings settings_;
  std::string midi_file_name_;
  std::FILE* console_;
  std::FILE* keyboard_;
};

}  // namespace fretwright::cli
