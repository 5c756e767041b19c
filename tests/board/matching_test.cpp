/*
 * Checks which cells form a group, what tapping one scores and which booster it leaves behind.
 * Boards are written as rows of characters, a Session plays taps on them, and the tests read the
 * result from the model's counters and limit and from the recorder's sounds and triggers. Where
 * the outcome is random, a test repeats the tap over many seeds and compares the set of results.
 */
#include <set>

#include <gtest/gtest.h>

#include "board/board_fixture.h"

namespace jollop::board::test {
namespace {

// Returns cell indices in the order the fill visits them, not sorted. Indices run row by row, so
// on a board 3 wide (1,1) is 4 and (0,2) is 6.
std::vector<int> Group(Session& s, int x, int y) {
  CellList list;
  // The list is sized to the board before the fill adds cells to it.
  list.Reset(s.model().CellCount());
  s.flow().tiles().GetMatches(s.model().Index(x, y), list);
  return {list.begin(), list.end()};
}

TEST(Matching, DepthFirstInNeighbourOrder) {
  // Neighbour order up, down, left, right; the fill goes deep before wide.
  Session s(MakeLevel({"112", "312", "111"}), PlainConfig());
  // From (1,1): up (1,0) -> its left (0,0); then down (1,2) -> left (0,2), right (2,2).
  EXPECT_EQ(Group(s, 1, 1), (std::vector<int>{4, 1, 0, 7, 6, 8}));
  EXPECT_TRUE(Group(s, 2, 0).empty() == false);  // the two 2s touch
  // A cell without an equal neighbour gives an empty list, not a group of one.
  EXPECT_TRUE(Group(s, 0, 1).empty());           // a lone 3
}

TEST(Matching, LShapedGroupOfFiveLeavesABomb) {
  Session s(MakeLevel({"3444", "3444", "3334"}), PlainConfig());
  s.Tap(0, 0);
  // Five 3s at 10 points each: three down the left column and two more along the bottom row.
  EXPECT_EQ(s.model().gameState.score, 50);
  EXPECT_EQ(s.model().gameState.Blocks(BlockType::Block3), 5);
  // The bomb takes the tapped cell, and the seed decides its direction.
  EXPECT_TRUE(s.At(0, 0) == 'H' || s.At(0, 0) == 'V');
  EXPECT_EQ(s.At(0, 1), ' ');
  EXPECT_EQ(s.model().currentLimit, 9);
}

TEST(Matching, BoosterLeftByGroupSize) {
  struct Case {
    const char* row;
    std::vector<char> allowed;
  };
  const Case cases[] = {
      {"11112", {' '}},
      {"11111", {'H', 'V'}},
      {"111111", {'D'}},
      {"1111111", {'X'}},
  };
  for (const auto& c : cases) {
    std::set<char> seen;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      Session s(MakeLevel({c.row}), PlainConfig(), seed);
      s.Tap(0, 0);
      seen.insert(s.At(0, 0));
    }
    // Equality works both ways: no other booster may appear, and H and V must each turn up within
    // the 20 seeds.
    EXPECT_EQ(seen, std::set<char>(c.allowed.begin(), c.allowed.end())) << c.row;
  }
}

TEST(Matching, TiedNeedsPickEitherBooster) {
  GameConfiguration config = PlainConfig();
  // Raises Dynamite's need to that of ColorBomb, so a group of seven meets both equally and the
  // choice falls to chance.
  config.boosterNeededMatches.Set(BoosterType::Dynamite, 7);
  std::set<char> seen;
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    Session s(MakeLevel({"1111111"}), config, seed);
    s.Tap(3, 0);
    seen.insert(s.At(3, 0));
  }
  EXPECT_EQ(seen, (std::set<char>{'D', 'X'}));
}

TEST(Matching, IceOverAGroupCell) {
  Session s(MakeLevel({"112"}, {" * "}), PlainConfig());
  s.Tap(1, 0);  // covered: ignored
  EXPECT_EQ(s.model().gameState.score, 0);
  EXPECT_EQ(s.model().currentLimit, 10);
  s.Tap(0, 0);
  EXPECT_EQ(s.model().gameState.Blocks(BlockType::Block1), 2);
  EXPECT_EQ(s.model().gameState.Blockers(BlockerType::Ice), 1);
  // Two blocks at 10 each plus 20 for the ice. The covered block cannot be tapped itself but still
  // goes with its neighbour's group.
  EXPECT_EQ(s.model().gameState.score, 10 + 10 + 20);
  EXPECT_EQ(s.model().blockers[1], nullptr);
  EXPECT_EQ(s.recorder.Count(s.recorder.sounds, "IceBreak"), 1);
  EXPECT_EQ(s.model().currentLimit, 9);
}

TEST(Matching, ObstacleTouchingTwoGroupCellsIsHitOnce) {
  Session s(MakeLevel({"1B", "11", "S2"}), PlainConfig());
  s.Tap(0, 0);
  // Group of three, the ball (touching two of them) once, the stone once.
  EXPECT_EQ(s.model().gameState.Blocks(BlockType::Ball), 1);
  EXPECT_EQ(s.model().gameState.Blocks(BlockType::Stone), 1);
  // Three blocks, one ball and one stone at 10 each; hitting the ball once per touching cell would
  // give 60.
  EXPECT_EQ(s.model().gameState.score, 50);
  EXPECT_EQ(s.recorder.Count(s.recorder.sounds, "Ball"), 1);
  EXPECT_EQ(s.recorder.Count(s.recorder.sounds, "Stone"), 1);
  EXPECT_EQ(s.recorder.Count(s.recorder.sounds, "CubePress"), 3);
  EXPECT_EQ(s.recorder.floatTexts.back(), "+50");
}

TEST(Matching, LoneBlockCostsThePenaltyNotAMove) {
  Level level = MakeLevel({"12"});
  level.penalty = 2;
  Session s(level, PlainConfig());
  s.Tap(0, 0);
  EXPECT_EQ(s.recorder.Count(s.recorder.sounds, "CubePressError"), 1);
  ASSERT_FALSE(s.recorder.triggers.empty());
  // rfind from position 0 is a prefix test; whatever follows the @ is not compared.
  EXPECT_EQ(s.recorder.triggers.back().rfind("NoMatches@", 0), 0u);
  EXPECT_EQ(s.model().currentLimit, 9);  // first step at once
  s.Advance(0.1);
  EXPECT_EQ(s.model().currentLimit, 8);
  s.Advance(1.0);
  // The penalty of 2 is taken in two steps, 10 to 9 to 8, and more time must not take a third.
  EXPECT_EQ(s.model().currentLimit, 8);
  EXPECT_EQ(s.flow().MovesCounted(), 0);
  EXPECT_EQ(Rows(s.model()), (std::vector<std::string>{"12"}));
}

TEST(Matching, TapsOnUnmarkedPiecesDoNothing) {
  Session s(MakeLevel({"BB.", "SSC"}), PlainConfig());
  // Touches one cell of each kind on the board. The balls and stones lie in pairs, so it is the
  // missing tap marker, not a missing neighbour, that makes these taps do nothing.
  for (auto [x, y] : {std::pair{0, 0}, {2, 0}, {0, 1}, {2, 1}}) s.Tap(x, y);
  EXPECT_EQ(s.model().gameState.score, 0);
  EXPECT_EQ(s.model().currentLimit, 10);
  // With the marker, two touching balls are a group like any other.
  s.flow().tiles().pools().SetTapMarker(PieceKind::Ball, true);
  s.Tap(0, 0);
  EXPECT_EQ(s.model().gameState.Blocks(BlockType::Ball), 2);
}

}  // namespace
}  // namespace jollop::board::test
