#pragma once
// An engine writing into a string, with a Song built note by note.
#include <string>
#include <vector>

#include "engine.h"

namespace fretwright::testing {

struct TabFixture {
  TabFixture() { engine.output.open_string(&text); }

  TrackRecord& add_track(std::int16_t numerator = 4, std::int16_t denominator = 4) {
    TrackRecord& track = *engine.song().add_track();
    track.time_sig_numerator = numerator;
    track.time_sig_denominator = denominator;
    return track;
  }
  void add_note(std::int32_t delta, std::uint8_t pitch, std::uint8_t channel = 0, char mark = ' ') {
    engine.song().add_note(NoteNode{delta, pitch, channel, mark});
  }
  // The text print_track writes for the track.
  std::string print(int index = 0) {
    text.clear();
    engine.prepare_grid();
    engine.print_track(index);
    engine.output.flush();
    return text;
  }
  // What has been written since the last call.
  std::string written() {
    engine.output.flush();
    std::string out = text;
    text.clear();
    return out;
  }

  std::vector<std::string> reports;
  Engine engine{Edition::command_line, [this](const char* message) { reports.emplace_back(message); }};
  std::string text;
};

// Lines of a text, each without its CR LF.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace fretwright::testing
