/*
 * Walks one ByteSource over five bytes in memory, from opening to closing; each check depends on
 * the position the calls before it left.
 */
#include "midi/byte_source.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace fretwright::midi {
namespace {

TEST(ByteSource, ReadsBytesInMemoryWithPushBackAndBoundedSkip) {
  const std::array<std::uint8_t, 5> bytes = {1, 2, 3, 4, 5};
  ByteSource source;
  source.open_memory(bytes);
  ASSERT_TRUE(source.is_open());
  EXPECT_EQ(source.next(), 1);
  source.push_back(9);
  EXPECT_EQ(source.next(), 9);
  std::uint8_t last = 0;
  // The pushed-back 9 is used up, so this passes 2 and 3, and leaves 4 and 5 for the block read.
  EXPECT_EQ(source.skip(2, &last), 2u);
  EXPECT_EQ(last, 3);
  std::uint8_t rest[4] = {};
  EXPECT_EQ(source.read_block(rest, 4), 2u);
  EXPECT_EQ(rest[1], 5);
  EXPECT_EQ(source.next(), -1);
  EXPECT_EQ(source.skip(100, &last), 0u);
  source.close();
  EXPECT_FALSE(source.is_open());
}

}  // namespace
}  // namespace fretwright::midi
