// A whole conversion run of the windowed edition's engine on one input:
// settings from the first bytes (option panel ranges, or raw values as an
// options file can hold them), the rest as the MIDI file. The run writes its
// temporary file to /dev/null. On request a second run on the same engine
// must give the same result, as the window converts file after file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine.h"
#include "input_file.h"
#include "settings_from_bytes.h"

using namespace fretwright;

namespace {

struct Outcome {
  int result;
  std::int32_t track_count;
  std::size_t song_tracks;
  std::size_t notes;
  bool operator==(const Outcome&) const = default;
};

Outcome run_once(Engine& engine) {
  int result = engine.run_conversion();
  if (result != 0 && result != 1) __builtin_trap();
  if (engine.output.is_open()) __builtin_trap();  // the temporary file is closed for the window to read
  for (int i = 0; i < static_cast<int>(engine.song().track_count()); ++i) {
    const char* label = engine.track_label(i);
    if (label == nullptr) __builtin_trap();
  }
  return {result, engine.state().track_count, engine.song().track_count(), engine.song().total_notes()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::InputFile input;
  std::size_t prefix = size < fuzzing::windowed_prefix ? size : fuzzing::windowed_prefix;
  input.assign(data + prefix, size - prefix);

  Engine engine(Edition::windowed, [](const char* message) {
    if (message == nullptr) __builtin_trap();
  });
  engine.settings = fuzzing::windowed_settings(std::span(data, prefix));
  engine.midi_file_name = input.path();
  engine.temporary_file_name = "/dev/null";

  Outcome first = run_once(engine);
  if (prefix > 1 && (data[1] & fuzzing::run_twice_bit)) {
    Outcome second = run_once(engine);
    if (!(second == first)) __builtin_trap();
  }
  return 0;
}
