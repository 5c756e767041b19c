/*
 * Checks the state a board starts in: cell positions, drawn and random pieces, ice, goal counts,
 * the camera's half height, and what a restart brings back. Boards are drawn as text and built
 * through Session; the results are read from its model and from what its recorder collected. A
 * session made with startPlay false is left at the goals popup, so the board is seen before play
 * begins.
 */
#include <gtest/gtest.h>

#include "board/board_fixture.h"
#include "board/rules/camera_logic.h"

namespace jollop::board::test {
namespace {

TEST(BoardBuild, CellPositionsCentreTheBoard) {
  Level level = MakeLevel(std::vector<std::string>(9, "RRRRRRRRR"));
  Session s(level, PlainConfig(), 1, false);
  const auto& pos = s.model().tilePositions;
  const float anchorY = s.model().boardAnchor.y;
  // The outer centres of nine cells 0.6 apart span 8 * 0.6 = 4.8, so index 0 sits 2.4 left and 2.4
  // above the anchor, and index 80 (8 + 8 * 9) is the opposite corner.
  EXPECT_NEAR(pos[0].x, -2.4f, 1e-5);
  EXPECT_NEAR(pos[0].y, 2.4f + anchorY, 1e-5);
  EXPECT_NEAR(pos[80].x, 2.4f, 1e-5);
  EXPECT_NEAR(pos[80].y, -2.4f + anchorY, 1e-5);
}

TEST(BoardBuild, PiecesIceCollectablesAndBackground) {
  Level level = MakeLevel({"R.C", "HSB"}, {"*  ", "  *"});
  // With a single colour on offer the random R can only come out as 4.
  level.availableColors = {ColorBlockType::ColorBlock4};
  for (int amount : {2, 3}) {
    auto goal = std::make_shared<CollectBlockGoal>();
    goal->blockType = BlockType::Collectable;
    goal->amount = amount;
    level.goals.push_back(goal);
  }
  Session s(level, PlainConfig(), 1, false);
  EXPECT_EQ(Rows(s.model()), (std::vector<std::string>{"4.C", "HSB"}));
  EXPECT_NE(s.model().blockers[0], nullptr);
  EXPECT_EQ(s.model().blockers[1], nullptr);
  EXPECT_NE(s.model().blockers[5], nullptr);
  // The drawn C already counts as generated, while the need is the sum over both collect goals, 2
  // + 3.
  EXPECT_EQ(s.model().generatedCollectables, 1);
  EXPECT_EQ(s.model().neededCollectables, 5);
  // Every cell but the hole gets a background, booster cells included.
  EXPECT_EQ(s.recorder.backgrounds.size(), 5u);
  EXPECT_EQ(s.recorder.Count(s.recorder.popups, "Popups/LevelGoalsPopup"), 1);
  EXPECT_FALSE(s.model().gameStarted);
}

TEST(BoardBuild, CameraRulesDependOnAspect) {
  struct Case {
    int w, h;
    float expected;
  };
  // W = 4.8, z = 1: tall screens use W*z*(Hs/Ws)/2; wider ones add the piecewise term.
  const Case cases[] = {
      {1080, 1920, 4.8f * 1.0f * (1920.0f / 1080.0f) * 0.5f},
      {1080, 1600, 4.8f * (1.0f + (1080.0f / 1600.0f - 0.5625f) * 1.0687531f) * (1600.0f / 1080.0f) * 0.5f},
      {1080, 1440, 4.8f * (1.0f + (0.75f - 0.5625f) * 2.335135f) * (1440.0f / 1080.0f) * 0.5f},
  };
  // For 1080x1600 the aspect is 0.675, the factor 1 + 0.1125 * 1.0687531 = 1.1202 and the half
  // height about 3.983.
  for (const Case& c : cases)
    EXPECT_NEAR(CameraLogic::HalfHeight(4.8f, 1.0f, c.w, c.h), c.expected, 1e-4) << c.w << "x" << c.h;
}

TEST(BoardBuild, RestartResetsEveryCounterAndReturnsPieces) {
  Level level = MakeLevel({"11", "22"});
  level.availableColors = {ColorBlockType::ColorBlock3};
  Session s(level, PlainConfig());
  s.TapAndSettle(0, 0);
  EXPECT_GT(s.model().gameState.score, 0);
  s.flow().RestartGame();
  EXPECT_EQ(s.model().gameState.score, 0);
  for (int k = 0; k < kNumBlockTypes; ++k) EXPECT_EQ(s.model().gameState.collectedBlocks[k], 0);
  EXPECT_EQ(s.recorder.scoreTexts.back(), "0");
  EXPECT_EQ(s.recorder.limitTexts.back(), "");
  EXPECT_EQ(Rows(s.model()), (std::vector<std::string>{"11", "22"}));
  // Only the four pieces of the new board are in use.
  int inUse = 0;
  // A piece of the old board or a refill that was not returned to its pool would push this sum
  // above four.
  for (int k = 0; k < kNumPieceKinds; ++k)
    inUse += s.driver->flow().tiles().pools().PoolOf(static_cast<PieceKind>(k)).InUse();
  EXPECT_EQ(inUse, 4);
  EXPECT_FALSE(s.model().gameStarted);
  s.Advance(2.4);
  EXPECT_TRUE(s.model().gameStarted);
  EXPECT_EQ(s.model().currentLimit, 10);
}

}  // namespace
}  // namespace jollop::board::test
