/*
 * Checks the lookup that turns a chord name typed by hand into a printable fingering diagram. The
 * cases go through look_up, which gives chord_diagram a writable copy of the name and returns the
 * result flag, the edited name and the diagram together. The later tests take the two helpers by
 * themselves: chord_names_equal, which compares loosely, and flat_to_sharp, which rewrites a flat
 * root in place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/chords.h"

namespace fretwright::testing {
namespace {

struct Lookup {
  int found;
  std::string name;  // the typed name as the lookup left it
  std::string diagram;
};

// The name is copied because the lookup edits it in place; with its terminator it must fit 64
// bytes.
Lookup look_up(const char* typed) {
  char name[64];
  std::strcpy(name, typed);
  char diagram[100];
  // Filled with 'x' so that the empty diagram expected for an unknown name can only come from the
  // lookup writing the terminator itself.
  std::memset(diagram, 'x', sizeof diagram);
  const int found = chord_diagram(name, diagram);
  return {found, name, diagram};
}

TEST(ChordLookup, DiagramOfC) {
  const Lookup c = look_up("C");
  EXPECT_EQ(c.found, 1);
  EXPECT_EQ(c.diagram,
            "Crd:  C \r\n"
            "\r\n"
            "  123456\r\n"
            "o|------\r\n"
            " |X-----\r\n"
            "o|------\r\n"
            " |-X----\r\n"
            " |--X---\r\n"
            "x|------\r\n"
            "\r\n");
}

TEST(ChordLookup, TypedNames) {
  struct Case {
    const char* typed;
    const char* chord;  // nullptr: not found
  };
  const Case cases[] = {
      {"C", " C "},
      {"c", " C "},
      {" C\t", " C "},
      {"C \r\n", " C "},
      {"D-", " C#"},
      {"C-", " B "},
      {"F-", " E "},
      {"B-", " A#"},
      {"E-m", "D#m"},
      {"B-m7", "A#m7"},
      {"F-7", " E7"},
      {"c#m", "C#m"},
      {"a m", " Am"},
      {"Am 7", "Am7"},
      {"G#m7", "G#m7"},
      {"Am7", "Am7"},
      {"C7", " C7"},
      {"Dm", " Dm"},
      {"H", nullptr},
      {"Cmaj7", nullptr},
      {"C9", nullptr},
      {"Csus4", nullptr},
      {"B-E-", nullptr},
      {"C#m7x", nullptr},
      {"", nullptr},
      // "b" after the root is a flat, as guitarists type it.
      {"Bb", " A#"},
      {"Ebm7", "D#m7"},
      {"Db", " C#"},
      {"bb", " A#"},
      {"Cb", " B "},
      {" Abm", "G#m"},
      {"B", " B "},
      {"Bm", " Bm"},
      {"Bbb", nullptr},
      {"Cmb", nullptr},
  };
  for (const Case& c : cases) {
    const Lookup result = look_up(c.typed);
    if (c.chord == nullptr) {
      EXPECT_EQ(result.found, 0) << c.typed;
      EXPECT_EQ(result.diagram, "") << c.typed;
    } else {
      EXPECT_EQ(result.found, 1) << c.typed;
      EXPECT_EQ(result.diagram.substr(0, result.diagram.find("\r\n")), std::string("Crd: ") + c.chord) << c.typed;
      // 85 is the exact size for a four-character name: 11 for the title line, 2 for the blank
      // line, 10 for the string numbers, 6 rows of 10, and 2 for the last blank line.
      EXPECT_LE(result.diagram.size(), 85u) << c.typed;
    }
  }
}

TEST(ChordLookup, FingeringRows) {
  EXPECT_EQ(look_up("C7").diagram,
            "Crd:  C7\r\n\r\n  123456\r\n"
            "o|------\r\n"
            "o|------\r\n"
            "o|------\r\n"
            " |-X----\r\n"
            " |--X---\r\n"
            "x|------\r\n"
            "\r\n");
  EXPECT_EQ(look_up("Am7").diagram,
            "Crd: Am7\r\n\r\n  123456\r\n"
            " |--X---\r\n"
            " |X-----\r\n"
            " |-X----\r\n"
            " |-X----\r\n"
            "o|------\r\n"
            "x|------\r\n"
            "\r\n");
  EXPECT_EQ(look_up("G#m7").diagram.substr(0, 11), "Crd: G#m7\r\n");
}

// Trailing blanks and tabs go, a leading blank stays. The blank ending " b " is not the typed one:
// it replaces the minus sign, since B needs no sharp.
TEST(ChordLookup, TypedNameIsTrimmedAndRewrittenInPlace) {
  EXPECT_EQ(look_up("B-E-  \t").name, "a#E-");
  EXPECT_EQ(look_up(" C- ").name, " b ");
  EXPECT_EQ(look_up("Db").name, "c#");
}

TEST(ChordLookup, NamesEqualIgnoresBlanksAndCase) {
  EXPECT_EQ(chord_names_equal("c#m", "C#m"), 1);
  EXPECT_EQ(chord_names_equal("a m", " Am"), 1);
  EXPECT_EQ(chord_names_equal("Am 7", "Am7"), 1);
  EXPECT_EQ(chord_names_equal("C", " C#"), 0);
  EXPECT_EQ(chord_names_equal("C#", " C"), 0);
  EXPECT_EQ(chord_names_equal("C\t", " C "), 0);  // only blanks are skipped
  EXPECT_EQ(chord_names_equal("  ", ""), 1);
}

// Only the first minus sign counts, and its replacement stays where it stood, so "Bm-" gives
// "am#". A "b" typed as a flat is left alone here, though look_up("Db") ends as "c#".
TEST(ChordLookup, FlatToSharp) {
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"A-", "g#"}, {"B-", "a#"},   {"C-", "b "},     {"D-", "c#"}, {"E-", "d#"}, {"F-", "e "}, {"G-", "f#"},
      {"a-", "g#"}, {"Bm-", "am#"}, {"B-E-", "a#E-"}, {"H-", "H-"}, {"-C", "-C"}, {"Db", "Db"}, {"", ""},
  };
  for (const Case& c : cases) {
    char name[16];
    std::strcpy(name, c.before);
    flat_to_sharp(name);
    EXPECT_STREQ(name, c.after) << c.before;
  }
}

}  // namespace
}  // namespace fretwright::testing
