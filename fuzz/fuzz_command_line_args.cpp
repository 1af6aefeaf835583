// The argument scan of fretzdos on any command line: the input's zero bytes
// separate the arguments. The console and the keyboard are memory streams;
// a -n file is always /dev/null, so that no input names a real file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "engine/engine.h"

using namespace fretwright;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> args{"fretzdos"};
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (size > 0) args.push_back(current);
  // A value after -n names a file: keep it a plain name in the scratch folder.
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i].size() >= 2 && args[i][0] == '-' && (args[i][1] == 'n' || args[i][1] == 'N')) {
      args[i + 1] = "/dev/null";
    }
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());

  std::string output;  // outlives the engine, whose stream flushes into it at the end
  Engine engine(Edition::command_line, [](const char* message) {
    if (message == nullptr) __builtin_trap();
  });
  engine.output().open_string(&output);
  char* console_text = nullptr;
  std::size_t console_size = 0;
  std::FILE* console = open_memstream(&console_text, &console_size);
  char keys[] = "\n\n";
  std::FILE* keyboard = fmemopen(keys, 2, "r");
  cli::CommandLine command_line(engine, console, keyboard);
  std::optional<int> status = command_line.parse_command_line(static_cast<int>(argv.size()), argv.data());
  if (status && *status != cli::exit_failure_status) __builtin_trap();
  if (status.has_value() != engine.stopped()) __builtin_trap();
  if (!status) {
    const ConversionSettings& s = command_line.settings();
    if (s.tab_line_count < 10 || s.transpose < -40 || s.transpose > 40 || s.tuning < 0 || s.tuning > 3)
      __builtin_trap();
  }
  std::fclose(console);
  std::fclose(keyboard);
  std::free(console_text);
  return 0;
}
