/*
 * Pins how name_chords labels a part and how pitches get their letter names, mostly through tables
 * of small cases. Notes go in as onset, duration and pitch, part_of turns them into a
 * FingeredPart, and labels_text flattens the resulting labels into one string, so a whole
 * progression is compared at once. The spelling tests go from a single pitch class in a key to a
 * line whose direction decides between sharp and flat.
 */
#include "score/formats/chord_naming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "score/formats/pitch_spelling.h"

namespace fretwright::score {
namespace {

struct N {
  Tick onset;
  Tick duration;
  int pitch;
};

// Keeps the notes in the order given, without sorting, which the case with notes out of onset
// order relies on. Strings and frets stay at their defaults, and pitches must fit in 8 bits.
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

// Two labels read as "0:Em7 192:Am", each with its onset in ticks. No labels give an empty string,
// which is what the cases that name nothing expect.
std::string labels_text(const std::vector<ChordLabel>& labels) {
  std::string out;
  for (const ChordLabel& label : labels) {
    if (!out.empty()) out += ' ';
    out += std::to_string(label.onset) + ":" + chord_display_name(label);
  }
  return out;
}

std::vector<N> block(Tick onset, Tick duration, std::vector<int> pitches) {
  std::vector<N> notes;
  for (int pitch : pitches) notes.push_back({onset, duration, pitch});
  return notes;
}

std::vector<N> joined(std::vector<std::vector<N>> parts) {
  std::vector<N> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// At 96 ticks a quarter: in 4/4 a beat is 96 ticks, in 6/8 144.
TEST(ChordNaming, NamesTheHarmonyOfEachBeat) {
  // Cases are filled by position, so one that sets a key must spell out its meter first, even when
  // it is 4/4.
  struct Case {
    const char* what;
    std::vector<N> notes;
    const char* expected;
    int numerator = 4;
    int denominator = 4;
    KeyChange key = {};
  };
  // Pitches are MIDI numbers with 48 a C, so 48, 52, 55, 58 is C-E-G-Bb. The meter alone can
  // decide a case: three eighths C, E, G fill ticks 0 to 144, which is one beat in 6/8, but in 4/4
  // the first beat holds just C and E and the second just G, so no beat has three pitch classes.
  const std::vector<Case> cases = {
      {"open C shape with octave doublings", block(0, 96, {48, 52, 55, 60, 64}), "0:C"},
      {"C-E-G-Bb is a dominant seventh", block(0, 96, {48, 52, 55, 58}), "0:C7"},
      {"C-E-G-B a major seventh", block(0, 96, {48, 52, 55, 59}), "0:Cmaj7"},
      {"minor seventh without its fifth", block(0, 96, {50, 53, 60}), "0:Dm7"},
      {"diminished, half-diminished, diminished seventh, augmented, suspended",
       joined({block(0, 96, {47, 50, 53}), block(96, 96, {47, 50, 53, 57}), block(192, 96, {47, 50, 53, 56}),
               block(288, 96, {48, 52, 56}), block(384, 96, {50, 55, 57})}),
       "0:Bdim 96:Bm7b5 192:Bdim7 288:Caug 384:Dsus4"},
      {"two pitch classes never name a chord", block(0, 96, {48, 55, 60}), ""},
      {"an arpeggio within a beat is named at the beat",
       {{0, 24, 45}, {24, 24, 52}, {48, 24, 57}, {72, 24, 60}},
       "0:Am"},
      {"a passing note does not turn A into F#m",
       {{0, 96, 45}, {0, 24, 61}, {24, 24, 64}, {48, 24, 66}, {72, 24, 64}},
       "0:A"},
      {"a held bass gathers its chord over its length",
       {{0, 192, 45}, {0, 96, 52}, {96, 96, 60}, {96, 96, 64}},
       "0:Am"},
      {"a melody note leaning on the chord over a held bass stays in it",
       {{0, 288, 45},
        {32, 32, 57},
        {64, 32, 61},
        {96, 96, 66},
        {128, 32, 57},
        {160, 32, 61},
        {192, 96, 64},
        {224, 32, 57},
        {256, 32, 61}},
       "0:A"},
      {"block chords change over a held bass",
       joined({{{0, 384, 40}}, block(0, 192, {55, 59, 62}), block(192, 192, {57, 60, 64})}), "0:Em7 192:Am"},
      {"a chord that starts after its beat is named at the beat", block(24, 72, {43, 47, 50}), "0:G"},
      {"a repeated chord is labelled once", joined({block(0, 96, {43, 47, 50}), block(96, 96, {43, 47, 50})}), "0:G"},
      {"each change on a beat is labelled",
       joined({block(0, 96, {48, 52, 55}), block(96, 96, {43, 47, 50}), block(192, 96, {48, 52, 55})}),
       "0:C 96:G 192:C"},
      {"a melody beat between two chords keeps the label",
       joined({block(0, 96, {48, 52, 55}), {{96, 96, 62}}, block(192, 96, {48, 52, 55})}), "0:C"},
      {"a scale run names nothing", {{0, 24, 60}, {24, 24, 62}, {48, 24, 64}, {72, 24, 65}}, ""},
      {"6/8 counts dotted quarters: an arpeggio of eighths is one chord",
       {{0, 48, 48}, {48, 48, 52}, {96, 48, 55}},
       "0:C",
       6,
       8},
      {"the same eighths in 4/4 name nothing", {{0, 48, 48}, {48, 48, 52}, {96, 48, 55}}, ""},
      {"a root spelled by the key: B-flat in F", block(0, 96, {46, 50, 53, 56}), "0:Bb7", 4, 4, {0, -1, false}},
      {"and A-sharp in E", block(0, 96, {46, 50, 53}), "0:A#", 4, 4, {0, 4, false}},
      {"zero-length notes never sound", joined({{{0, 0, 48}}, block(0, 96, {52, 55})}), ""},
      {"notes out of onset order", {{96, 96, 55}, {0, 192, 48}, {96, 96, 52}}, "0:C"},
      {"no notes", {}, ""},
  };
  for (const Case& c : cases) {
    // The meter and the key both hold from tick 0, so they cover the whole case.
    const std::vector<MeterChange> meters = {{0, c.numerator, c.denominator}};
    const std::vector<KeyChange> keys = {c.key};
    EXPECT_EQ(labels_text(name_chords(part_of(c.notes), meters, 96, keys)), c.expected) << c.what;
  }
}

TEST(ChordNaming, KindsAndFrames) {
  ChordLabel label;
  label.root = 0;
  label.kind = ChordKind::dominant;
  EXPECT_EQ(chord_kind_value(label.kind), "dominant");
  EXPECT_EQ(chord_kind_suffix(label.kind), "7");
  EXPECT_EQ(chord_kind_value(ChordKind::half_diminished), "half-diminished");
  // The table's C7 fingering sounds C-E-G-B: a frame for Cmaj7, none for C7.
  EXPECT_EQ(chord_frame(label), -1);
  label.kind = ChordKind::major_seventh;
  EXPECT_EQ(chord_frame(label), 24);
  label.kind = ChordKind::major;
  EXPECT_EQ(chord_frame(label), 0);
  // Roots are pitch classes counted in semitones up from C, so 9 is A.
  label.root = 9;
  label.kind = ChordKind::minor;
  EXPECT_EQ(chord_frame(label), 21);
}

TEST(PitchSpelling, ByKeyAndByDirection) {
  // Fifths counts sharps when positive and flats when negative. Direction is 1 for a line going
  // up, -1 for one going down and 0 when there is none to follow.
  struct Case {
    int pitch_class;
    int fifths;
    bool minor;
    int direction;
    const char* expected;
  };
  // Pitch class 8 shows the three influences: Ab in C major with no direction, G# when the line
  // rises, and G# in A minor, where it is the leading note. Notes inside the key ignore direction,
  // as C# does in D major even when falling.
  const std::vector<Case> cases = {
      {10, -1, false, 0, "Bb"}, {3, -2, false, 0, "Eb"}, {10, 0, false, 0, "Bb"},  {10, 1, false, 0, "Bb"},
      {10, 1, false, 1, "Bb"},  {8, 0, false, 0, "Ab"},  {8, 0, true, 0, "G#"},    {6, 0, false, 0, "F#"},
      {1, 0, false, 0, "C#"},   {1, 0, false, -1, "Db"}, {11, -6, false, 0, "Cb"}, {5, 6, false, 0, "E#"},
      {3, 4, false, 0, "D#"},   {0, 7, false, 0, "B#"},  {4, 0, false, 1, "E"},    {3, 0, false, 1, "Eb"},
      {3, 0, true, 1, "D#"},    {10, 0, false, 1, "Bb"}, {6, 0, false, -1, "F#"},  {8, 0, false, 1, "G#"},
      {1, 0, false, 1, "C#"},   {1, 2, false, -1, "C#"}, {7, 6, false, 0, "G"},    {9, -7, false, 0, "A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(spelling_text(spell_pitch_class(c.pitch_class, {0, c.fifths, c.minor}, c.direction)), c.expected)
        << c.pitch_class << " in " << c.fifths << (c.minor ? " minor" : " major") << ", direction " << c.direction;
  }
  // The octave number follows the written letter, not the sounding pitch: 60 is C4, but as B sharp
  // it belongs to the octave below, and 59 as C flat to the one above.
  EXPECT_EQ(written_octave(60, {'B', 1}), 3);
  EXPECT_EQ(written_octave(59, {'C', -1}), 4);
  EXPECT_EQ(written_octave(61, {'D', -1}), 4);
}

TEST(PitchSpelling, ALineLeadsItsChromaticNotes) {
  // G G# A, then A Ab G in C; the second voice's sustained E keeps its name.
  FingeredPart part =
      part_of({{0, 96, 67}, {0, 384, 52}, {96, 96, 68}, {192, 96, 69}, {288, 96, 69}, {384, 96, 68}, {480, 96, 67}});
  // Note 1 is the E, listed between G and G#. In a voice of its own it does not come between the
  // notes of the moving line.
  part.notes[1].voice = 2;
  std::string text;
  for (const Spelling& s : spell_part(part, {})) text += spelling_text(s) + " ";
  // Spellings come back in note order, E second. Pitch 68 appears twice: it goes up to 69 the
  // first time, giving G#, and down to 67 the second, giving Ab.
  EXPECT_EQ(text, "G E G# A A Ab G ");
  // A key change takes effect at its tick.
  part = part_of({{0, 96, 70}, {96, 96, 70}});
  // The only key change is at tick 96, so the first note is spelled as if in C and the second,
  // starting exactly on the change, already in E.
  const std::vector<Spelling> spelled = spell_part(part, {{96, 4, false}});
  EXPECT_EQ(spelling_text(spelled[0]) + spelling_text(spelled[1]), "BbA#");
}

}  // namespace
}  // namespace fretwright::score
