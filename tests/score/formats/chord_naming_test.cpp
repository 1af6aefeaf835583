#include "formats/chord_naming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fretwright::score {
namespace {

struct N {
  Tick onset;
  Tick duration;
  int pitch;
};

FingeredPart part_of(const std::vector<N>& notes) {
  FingeredPart part;
  for (const N& n : notes) {
    FingeredNote note;
    note.onset = n.onset;
    note.duration = n.duration;
    note.pitch = static_cast<std::uint8_t>(n.pitch);
    part.notes.push_back(note);
  }
  return part;
}

std::string labels_text(const std::vector<ChordLabel>& labels) {
  std::string out;
  for (const ChordLabel& label : labels) {
    if (!out.empty()) out += ' ';
    out += std::to_string(label.onset) + ":" + std::string(chord_display_name(label.chord));
  }
  return out;
}

struct Case {
  const char* what;
  std::vector<N> notes;
  const char* expected;
};

TEST(ChordNaming, NamesWhatSoundsTogether) {
  const std::vector<Case> cases = {
      {"open C shape with octave doublings", {{0, 96, 48}, {0, 96, 52}, {0, 96, 55}, {0, 96, 60}, {0, 96, 64}}, "0:C"},
      {"two pitch classes never name a chord", {{0, 96, 48}, {0, 96, 55}, {0, 96, 60}}, ""},
      {"an extra pitch class spoils the match", {{0, 96, 48}, {0, 96, 52}, {0, 96, 55}, {0, 96, 53}}, ""},
      {"the table's sevenths are major sevenths", {{0, 96, 48}, {0, 96, 52}, {0, 96, 55}, {0, 96, 59}}, "0:C7"},
      {"a minor seventh above the root has no name", {{0, 96, 48}, {0, 96, 52}, {0, 96, 55}, {0, 96, 58}}, ""},
      {"four-character names", {{0, 96, 49}, {0, 96, 52}, {0, 96, 56}, {0, 96, 60}}, "0:C#m7"},
      {"an arpeggio names the chord once all three sound",
       {{0, 384, 45}, {96, 288, 52}, {192, 192, 60}, {288, 96, 64}}, "192:Am"},
      {"a note that has ended takes no part", {{0, 96, 48}, {96, 96, 52}, {96, 96, 55}, {96, 96, 62}}, ""},
      {"a note ending where another starts does not sound with it",
       {{0, 96, 57}, {0, 192, 55}, {0, 192, 59}, {96, 96, 62}}, "96:G"},
      {"a repeated chord is labelled once",
       {{0, 96, 43}, {0, 96, 47}, {0, 96, 50}, {96, 96, 43}, {96, 96, 47}, {96, 96, 50}}, "0:G"},
      {"a change of chord is labelled where it happens",
       {{0, 96, 48}, {0, 96, 52}, {0, 96, 55}, {96, 96, 43}, {96, 96, 47}, {96, 96, 50}, {192, 96, 48},
        {192, 96, 52}, {192, 96, 55}},
       "0:C 96:G 192:C"},
      {"an onset without a chord keeps the label before it",
       {{0, 96, 48}, {0, 96, 52}, {0, 96, 55}, {96, 96, 62}, {192, 96, 48}, {192, 96, 52}, {192, 96, 55}}, "0:C"},
      {"zero-length notes never sound", {{0, 0, 48}, {0, 96, 52}, {0, 96, 55}}, ""},
      {"notes out of onset order", {{96, 96, 55}, {0, 192, 48}, {96, 96, 52}}, "96:C"},
      {"no notes", {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(labels_text(name_chords(part_of(c.notes))), c.expected) << c.what;
  }
}

TEST(ChordNaming, DisplayNamesLoseTheTablePadding) {
  EXPECT_EQ(chord_display_name(0), "C");
  EXPECT_EQ(chord_display_name(13), "C#m");
  EXPECT_EQ(chord_display_name(47), "Bm7");
  EXPECT_EQ(chord_display_name(-1), "");
  EXPECT_EQ(chord_display_name(48), "");
}

}  // namespace
}  // namespace fretwright::score
