/*
 * Checks that a seeded Random draws evenly from a half-open range, and that one seed repeats its
 * sequence while another seed gives a different one.
 */
#include <array>

#include <gtest/gtest.h>

#include "board/rules/random.h"

namespace jollop::board {
namespace {

TEST(Random, RangeIsUniformAndBounded) {
  struct Case {
    int min, max;
  };
  for (const Case c : {Case{0, 3}, Case{-2, 5}, Case{0, 100}, Case{7, 8}}) {
    Random random(12345);
    const int span = c.max - c.min;
    // One slot per offset from min, so no case may span more than 100 values; Case{-2, 5} has span
    // 7 and counts a draw of -2 in slot 0.
    std::array<int, 100> counts{};
    const int draws = 2000 * span;
    for (int i = 0; i < draws; ++i) {
      const int v = random.Range(c.min, c.max);
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.max);
      ++counts[static_cast<std::size_t>(v - c.min)];
    }
    for (int k = 0; k < span; ++k) EXPECT_NEAR(counts[static_cast<std::size_t>(k)], 2000, 200) << c.min << ".." << c.max;
  }
  Random random(1);
  EXPECT_EQ(random.Range(4, 4), 4);  // empty range
}

TEST(Random, SeedsGiveTheirOwnRepeatableSequences) {
  Random a(7), b(7), c(8);
  int same = 0;
  for (int i = 0; i < 100; ++i) {
    const auto x = a.Next();
    EXPECT_EQ(x, b.Next());
    same += x == c.Next() ? 1 : 0;
  }
  EXPECT_LT(same, 3);
}

}  // namespace
}  // namespace jollop::board
