/*
 * Checks the chord tables, in which an index is twelve times the chord type plus the root, and bit
 * n of a mask stands for the note n semitones above C.
 */
#include "midi/chord_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <set>

namespace fretwright::midi {
namespace {

TEST(ChordTable, MasksFollowRootsAndTypes) {
  EXPECT_EQ(chord_masks[0], 0b000010010001);   // C E G
  EXPECT_EQ(chord_masks[1], 0b000100100010);   // C# F G#
  EXPECT_EQ(chord_masks[36], 0b100010001001);  // C Eb G B
  EXPECT_EQ(chord_masks[35], 0b110001001000);  // B D# F# A#
  const std::set<std::uint16_t> masks(std::begin(chord_masks), std::end(chord_masks));
  // A set drops duplicates, so 48 means that no two chords share a mask.
  EXPECT_EQ(masks.size(), 48u);
  for (int i = 0; i < chord_count; ++i) {
    EXPECT_LT(chord_masks[i], 1u << 12);
    // The first two types have three notes, the later ones four.
    EXPECT_EQ(std::popcount(chord_masks[i]), i < 24 ? 3 : 4) << chord_names[i];
    const std::size_t length = std::strlen(chord_names[i]);
    EXPECT_TRUE(length == 3 || (length == 4 && chord_names[i][1] == '#')) << chord_names[i];
  }
  EXPECT_STREQ(chord_names[37], "C#m7");
  EXPECT_STREQ(chord_names[47], "Bm7");
}

}  // namespace
}  // namespace fretwright::midi
