// A whole conversion run of the command-line edition on one input: settings
// from the first bytes, the rest as the MIDI file, output to a null sink.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine.h"
#include "input_file.h"
#include "settings_from_bytes.h"

using namespace fretwright;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::InputFile input;
  std::size_t prefix = size < fuzzing::command_line_prefix ? size : fuzzing::command_line_prefix;
  input.assign(data + prefix, size - prefix);

  // fatal_error ends the process; here the report records and returns, and
  // the engine must carry on safely after it.
  int reports = 0;
  Engine engine(Edition::command_line, [&reports](const char* message) {
    if (message == nullptr) __builtin_trap();
    ++reports;
  });
  engine.settings = fuzzing::command_line_settings(std::span(data, prefix));
  engine.midi_file_name = input.path();
  engine.wait_for_return_key = [] { __builtin_trap(); };
  engine.output.open_null();

  int result = engine.run_conversion();
  if (result != 0 && result != 1) __builtin_trap();
  if (engine.output.is_open()) __builtin_trap();  // the run closes its stream
  return 0;
}
