// A whole conversion run of the windowed edition's engine on one input:
// settings from the first bytes (option panel ranges, or raw values as an
// options file can hold them), the rest as the MIDI file in memory. The run
// writes its temporary file to /dev/null. On request a second run on the
// same engine must give the same result, as the window converts file after file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/engine.h"
#include "fuzz/settings_from_bytes.h"

using namespace fretwright;

namespace {

struct Outcome {
  int result;
  std::int32_t track_count;
  std::size_t song_tracks;
  std::size_t notes;
  bool operator==(const Outcome&) const = default;
};

Outcome run_once(Engine& engine, const ConversionSettings& settings, std::span<const std::uint8_t> midi,
                 const int& reports) {
  const int before = reports;
  const int result = engine.run_conversion(settings, "fuzz.mid", midi);
  if (result != 0 && result != 1) __builtin_trap();
  if (result == 0 && reports == before) __builtin_trap();  // every failure is reported
  if (engine.output().is_open()) __builtin_trap();         // the temporary file is closed for the window to read
  for (int i = 0; i < static_cast<int>(engine.song().track_count()); ++i) {
    if (engine.track_label(i) == nullptr) __builtin_trap();
  }
  return {result, engine.state().track_count, engine.song().track_count(), engine.song().total_notes()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t prefix = size < fuzzing::windowed_prefix ? size : fuzzing::windowed_prefix;
  int reports = 0;
  Engine engine(Edition::windowed, [&reports](const char* message) {
    if (message == nullptr) __builtin_trap();
    ++reports;
  });
  engine.set_temporary_file_name("/dev/null");
  const ConversionSettings settings = fuzzing::windowed_settings(std::span(data, prefix));
  const std::span<const std::uint8_t> midi(data + prefix, size - prefix);

  Outcome first = run_once(engine, settings, midi, reports);
  if (prefix > 1 && (data[1] & fuzzing::run_twice_bit)) {
    Outcome second = run_once(engine, settings, midi, reports);
    if (!(second == first)) __builtin_trap();
  }
  return 0;
}
