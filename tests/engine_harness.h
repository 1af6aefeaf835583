#pragma once
// Runs the engine on MIDI bytes and keeps what it wrote and reported.
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/midi_builder.h"

namespace fretwright::testing {

struct Harness {
  explicit Harness(Edition edition = Edition::command_line)
      : engine(edition, [this](const char* message) {
          reports.emplace_back(message ? message : "(null)");
          if (stop_at_report) engine.stop_run();
        }) {}

  // Converts `bytes`, handed to the engine in memory under the name
  // "test.mid"; the command-line edition writes into `text`, the windowed one
  // into its temporary file, which is read back into `text`.
  int run(const Bytes& bytes) {
    TempFile folder({});
    return convert(folder.dir(), [&] { return engine.run_conversion(settings, "test.mid", bytes); });
  }

  // Converts the file at `path`, read by name as the programs read it.
  int run_file(const std::string& path, const std::string& dir) {
    return convert(dir, [&] { return engine.run_conversion(settings, path); });
  }

  template <typename Run>
  int convert(const std::string& dir, Run run_once) {
    text.clear();
    if (engine.edition() == Edition::command_line) {
      engine.output().open_string(&text);
    } else {
      engine.set_temporary_file_name(dir + "/fretzxx.tmp");
    }
    int result = run_once();
    if (engine.edition() == Edition::windowed) {
      std::FILE* f = std::fopen(engine.temporary_file_name().c_str(), "rb");
      if (f) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
      }
    }
    return result;
  }

  ConversionSettings settings;
  // As fretzdos's fatal_error: the first report ends the run.
  bool stop_at_report = false;
  Engine engine;
  std::string text;
  std::vector<std::string> reports;
};

}  // namespace fretwright::testing
