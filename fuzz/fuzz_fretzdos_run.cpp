// A whole conversion run of the command-line edition on one input: settings
// from the first bytes, the rest as the MIDI file in memory, output to a
// null sink.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/engine.h"
#include "fuzz/settings_from_bytes.h"

using namespace fretwright;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t prefix = size < fuzzing::command_line_prefix ? size : fuzzing::command_line_prefix;
  // fatal_error stops the run; every report here does the same, and the run
  // must write and report nothing after it.
  int reports = 0;
  Engine* running = nullptr;
  Engine engine(Edition::command_line, [&](const char* message) {
    if (message == nullptr || reports != 0) __builtin_trap();
    ++reports;
    running->stop_run();
  });
  running = &engine;
  engine.set_wait_for_return([] { __builtin_trap(); });
  engine.output().open_null();

  const ConversionSettings settings = fuzzing::command_line_settings(std::span(data, prefix));
  const int result = engine.run_conversion(settings, "fuzz.mid", std::span(data + prefix, size - prefix));
  if (result != 0 && result != 1) __builtin_trap();
  if ((result == 0) != (reports == 1)) __builtin_trap();
  if (engine.output().is_open()) __builtin_trap();  // the run closes its stream
  return 0;
}
