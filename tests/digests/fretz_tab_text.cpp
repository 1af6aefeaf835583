// Runs the windowed edition's engine on one MIDI file, as the window does,
// and writes the temporary file's bytes to standard output, followed by the
// messages the window would have shown. Exit status: the run's result.
//   fretz_tab_text <work folder> <MIDI file> [settings...]
// Settings, as the option panel and an options file set them: the letters
// p (print_tab off) a d f o s l h r v, and c=<n> t=<n> g=<n> u=<d1,...,d6>.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"

using namespace fretwright;

namespace {

bool apply_setting(ConversionSettings& s, const char* item) {
  if (std::strlen(item) == 1) {
    switch (item[0]) {
      case 'p': s.print_tab = 0; return true;
      case 'a': s.suggest_transpose = 1; return true;
      case 'd': s.debug = 1; return true;
      case 'f': s.force_fit = 1; return true;
      case 'o': s.override_errors = 1; return true;
      case 's': s.show_special_line = 1; return true;
      case 'l': s.show_channel_line = 1; return true;
      case 'h': s.show_chord_line = 1; return true;
      case 'r': s.raw_track_only = 1; return true;
      case 'v': s.show_version = 1; return true;
      default: return false;
    }
  }
  if (item[1] != '=') return false;
  const char* value = item + 2;
  switch (item[0]) {
    case 'c': s.tab_line_count = static_cast<std::int16_t>(std::atoi(value)); return true;
    case 't': s.transpose = static_cast<std::int8_t>(std::atoi(value)); return true;
    case 'g': s.tuning = static_cast<std::int16_t>(std::atoi(value)); return true;
    case 'u':
      for (auto& delta : s.custom_deltas) {
        delta = static_cast<std::int16_t>(std::strtol(value, const_cast<char**>(&value), 10));
        if (*value == ',') ++value;
      }
      return true;
    default: return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <work folder> <MIDI file> [settings...]\n", argv[0]);
    return 2;
  }
  std::vector<std::string> reports;
  Engine engine(Edition::windowed, [&reports](const char* message) { reports.emplace_back(message); });
  ConversionSettings settings;
  for (int i = 3; i < argc; ++i) {
    if (!apply_setting(settings, argv[i])) {
      std::fprintf(stderr, "unknown setting '%s'\n", argv[i]);
      return 2;
    }
  }
  engine.set_temporary_file_name(std::string(argv[1]) + "/fretzxx.tmp");
  const int result = engine.run_conversion(settings, argv[2]);

  if (std::FILE* tab = std::fopen(engine.temporary_file_name().c_str(), "rb")) {
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, tab)) > 0) std::fwrite(buffer, 1, n, stdout);
    std::fclose(tab);
  }
  std::remove(engine.temporary_file_name().c_str());
  for (const std::string& message : reports) std::printf("\n--- report: %s", message.c_str());
  return std::fflush(stdout) == 0 ? result : 3;
}
