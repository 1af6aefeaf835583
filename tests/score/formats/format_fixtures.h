#pragma once
// Small fingered scores of our own for the writers' tests.
#include <string>
#include <vector>

#include "score/score.h"

namespace fretwright::score::testing {

struct Placed {
  Tick onset;
  Tick duration;
  int string;  // 1 = highest
  int fret;
};

inline FingeredPart guitar_part(const std::string& name, const std::vector<Placed>& notes,
                                std::vector<std::uint8_t> open_pitches = {40, 45, 50, 55, 59, 64}) {
  FingeredPart part;
  part.part.name = name;
  part.instrument.tuning_name = "standard";
  part.instrument.open_pitches = std::move(open_pitches);
  const int strings = static_cast<int>(part.instrument.open_pitches.size());
  for (const Placed& p : notes) {
    FingeredNote note;
    note.onset = p.onset;
    note.duration = p.duration;
    note.string = p.string;
    note.fret = p.fret;
    const int open = p.string >= 1 && p.string <= strings ? part.instrument.open_pitches[strings - p.string] : 0;
    note.pitch = static_cast<std::uint8_t>(open + p.fret);
    note.source_pitch = note.pitch;
    part.notes.push_back(note);
  }
  return part;
}

// Division 96, 4/4 at 100 a minute: a C chord with an eighth-note run, a G
// chord under a two-digit double stop, three empty bars, an A minor chord.
inline FingeredScore example_score() {
  FingeredScore score;
  score.file = "example.mid";
  score.division = 96;
  score.tempo_map = {{0, 600000}};
  score.meter_map = {{0, 4, 4}};
  score.parts.push_back(guitar_part("Guitar", {
                                                  // bar 1: C (x32010) for two beats, then eighths on the top string
                                                  {0, 192, 5, 3},
                                                  {0, 192, 4, 2},
                                                  {0, 192, 3, 0},
                                                  {0, 192, 2, 1},
                                                  {0, 192, 1, 0},
                                                  {192, 48, 1, 0},
                                                  {240, 48, 1, 1},
                                                  {288, 48, 1, 3},
                                                  {336, 48, 1, 1},
                                                  // bar 2: G (320003), a double stop high up, an open string
                                                  {384, 192, 6, 3},
                                                  {384, 192, 5, 2},
                                                  {384, 192, 4, 0},
                                                  {384, 192, 3, 0},
                                                  {384, 192, 2, 0},
                                                  {384, 192, 1, 3},
                                                  {576, 96, 1, 12},
                                                  {576, 96, 2, 10},
                                                  {672, 96, 1, 0},
                                                  // bars 3 to 5 empty; bar 6: Am (x02210)
                                                  {1920, 384, 5, 0},
                                                  {1920, 384, 4, 2},
                                                  {1920, 384, 3, 2},
                                                  {1920, 384, 2, 1},
                                                  {1920, 384, 1, 0},
                                              }));
  return score;
}

}  // namespace fretwright::score::testing
