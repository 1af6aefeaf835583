#pragma once
// Placement, the tab writer and chord recognition wired as the engine wires
// them, writing into a string, over a Song built note by note.
#include <string>
#include <vector>

#include "engine/chord_recognition.h"
#include "engine/placement.h"
#include "engine/reporter.h"
#include "engine/song.h"
#include "engine/tab_writer.h"

namespace fretwright::testing {

struct TabFixture {
  TabFixture() { output.open_string(&text); }

  TrackRecord& add_track(std::int16_t numerator = 4, std::int16_t denominator = 4) {
    TrackRecord& track = *song.add_track();
    track.time_sig_numerator = numerator;
    track.time_sig_denominator = denominator;
    return track;
  }
  void add_note(std::int32_t delta, std::uint8_t pitch, std::uint8_t channel = 0, char mark = ' ') {
    song.add_note(NoteNode{delta, pitch, channel, mark});
  }
  // The grid for the settings, tuning and division as they stand.
  void prepare() { placement.prepare(tuning, division, song.total_notes()); }
  // The text print_track writes for the track.
  std::string print(int index = 0) {
    text.clear();
    prepare();
    writer.print_track(index, song, placement);
    output.flush();
    return text;
  }
  // What has been written since the last call.
  std::string written() {
    output.flush();
    std::string out = text;
    text.clear();
    return out;
  }

  ConversionSettings settings;
  Tuning tuning = standard_tuning;
  std::int32_t division = 96;
  std::string text;
  OutputStream output;
  std::vector<std::string> reports;
  Reporter reporter{[this](const char* message) { reports.emplace_back(message); }, output};
  ChordRecognition chords;
  TabWriter writer{settings, output, reporter, chords};
  Placement placement{settings, output, writer};
  Song song;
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
