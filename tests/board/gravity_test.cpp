#include <algorithm>

#include <gtest/gtest.h>

#include "board/board_fixture.h"
#include "board/bots/board_bot.h"

namespace jollop::board::test {
namespace {

using RowsT = std::vector<std::string>;

// Runs one settling pass on a board drawn with ' ' for empty cells.
RowsT Settle(RowsT board, Level* prepared = nullptr) {
  RowsT filled = board;
  for (auto& row : filled)
    for (char& c : row)
      if (c == ' ') c = '6';
  Level level = prepared != nullptr ? *prepared : MakeLevel(filled);
  level.tiles = MakeLevel(filled).tiles;
  level.availableColors = {ColorBlockType::ColorBlock5};
  Session s(level, PlainConfig());
  for (int y = 0; y < s.model().Height(); ++y)
    for (int x = 0; x < s.model().Width(); ++x)
      if (board[y][x] == ' ') {
        const int i = s.model().Index(x, y);
        s.flow().tiles().pools().Return(s.model().tileEntities[i]);
        s.model().tileEntities[i] = nullptr;
      }
  s.flow().tiles().MarkAllColumnsDirty();
  s.flow().tiles().ApplyGravity();
  return Rows(s.model());
}

TEST(Gravity, FallAndRefill) {
  struct Case {
    const char* name;
    RowsT before, after;  // refills are colour 5
  };
  const Case cases[] = {
      {"piece passes a hole to the bottom, two refills above", {"1", " ", ".", " "}, {"5", "5", ".", "1"}},
      {"stone holds the piece above, nothing under it refills", {"1", "S", " "}, {"1", "S", " "}},
      {"three empty cells at the top", {" ", " ", " ", "2"}, {"5", "5", "5", "2"}},
      {"columns are independent", {"1 ", " 2", "3 "}, {"55", "15", "32"}},
      {"refill stops at the first stone", {" ", "S", "2"}, {"5", "S", "2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Settle(c.before), c.after) << c.name;
}

TEST(Gravity, RefillPiecesStartAboveTheColumnAndLand) {
  Level level = MakeLevel({"1", "1", "1", "2"});
  level.availableColors = {ColorBlockType::ColorBlock5};
  Session s(level, PlainConfig());
  s.recorder.placed.clear();
  s.recorder.moved.clear();
  s.Tap(0, 0);
  s.Advance(0.1);
  const float step = 0.6f;
  const Vec2 top = s.model().tilePositions[0];
  ASSERT_EQ(s.recorder.placed.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(s.recorder.placed[k].second.y, top.y + step * static_cast<float>(3 - k), 1e-5);
    EXPECT_NEAR(s.recorder.moved[k].second.y, s.model().tilePositions[k].y, 1e-5);
  }
}

TEST(Gravity, RefillMakesCollectablesWhileGoalsNeedThem) {
  Level level = MakeLevel({"1111", "2345"});
  level.collectableChance = 100;
  auto goal = std::make_shared<CollectBlockGoal>();
  goal->blockType = BlockType::Collectable;
  goal->amount = 2;
  level.goals = {goal};
  Session s(level, PlainConfig());
  s.Tap(0, 0);
  s.Advance(0.1);
  EXPECT_EQ(Rows(s.model())[0], "CC11");
  EXPECT_EQ(s.model().generatedCollectables, 2);
}

TEST(Gravity, CollectablesAtTheBottomAreCollected) {
  // Column 0: collectable above a hole at the bottom (collected); column 1: collectable on a
  // booster (stays); column 2: collectable on the bottom row (collected).
  Level level = MakeLevel({"CCC", ".H1", "1S2"});
  level.tiles = MakeLevel({"CC1", ".H1", ".HC"}).tiles;
  Session s(level, PlainConfig());
  EXPECT_EQ(s.flow().tiles().CheckForCollectables(), 2);
  EXPECT_EQ(s.model().gameState.Blocks(BlockType::Collectable), 2);
  EXPECT_EQ(s.recorder.Count(s.recorder.floatTexts, "+100"), 2);
  EXPECT_EQ(s.recorder.Count(s.recorder.sounds, "Collectable"), 2);
  EXPECT_EQ(s.model().gameState.score, 0);
  EXPECT_EQ(s.At(0, 0), ' ');
  EXPECT_EQ(s.At(1, 0), 'C');
  EXPECT_EQ(s.At(2, 2), ' ');
}

TEST(Gravity, CollectedPiecesStartANewSequence) {
  Level level = MakeLevel({"C2", "11", "11"});
  auto goal = std::make_shared<CollectBlockGoal>();
  goal->blockType = BlockType::Collectable;
  goal->amount = 5;
  level.goals = {goal};
  Session s(level, PlainConfig());
  s.Tap(0, 1);
  s.Advance(0.6);  // collectable falls to the bottom at 0.1 and is picked up at 0.6
  EXPECT_EQ(s.model().gameState.Blocks(BlockType::Collectable), 1);
  EXPECT_EQ(s.flow().MovesCounted(), 1);
  EXPECT_EQ(s.flow().PendingGravitySequences(), 1);
  s.Advance(0.1);
  EXPECT_NE(s.At(0, 2), ' ');  // the new sequence refilled the column
}

TEST(Hint, SuggestsAnUncoveredGroupAfterFiveIdleSeconds) {
  Session s(MakeLevel({"1123", "4563"}, {"**  "}), PlainConfig());
  s.Advance(4.9);
  EXPECT_FALSE(s.model().suggestedMatch);
  s.Advance(0.2);
  ASSERT_TRUE(s.model().suggestedMatch);
  // The covered pair is never proposed; the 3s are.
  ASSERT_EQ(s.model().suggestedMatchBlocks.size(), 2u);
  EXPECT_EQ(s.model().suggestedMatchBlocks[0]->kind(), PieceKind::Block3);
  EXPECT_EQ(s.recorder.Count(s.recorder.triggers, "SuggestedMatch@" +
                                                      std::to_string(s.model().suggestedMatchBlocks[0]->id)), 1);
  // A press clears the hint and resets the pieces.
  s.Tap(0, 1);
  EXPECT_FALSE(s.model().suggestedMatch);
  EXPECT_EQ(s.recorder.Count(s.recorder.triggers,
                             "Reset@" + std::to_string(s.model().suggestedMatchBlocks[0]->id)), 1);
}

TEST(Hint, StuckBoardIsRegeneratedTwoSecondsLater) {
  Level level = MakeLevel({"1212", "2H21", "11S2"}, {"**  "});
  level.tiles = MakeLevel({"1212", "2H21", "1.S2"}, {"**  "}).tiles;
  level.availableColors = {ColorBlockType::ColorBlock6};
  Session s(level, PlainConfig());
  s.Advance(5.01);
  EXPECT_EQ(s.recorder.popups.back(), "Popups/RegenLevelPopup");
  s.Advance(1.9);
  EXPECT_EQ(s.At(0, 0), '1');
  s.Advance(0.2);
  // Colour blocks replaced in place; booster, hole, stone and ice stay.
  EXPECT_EQ(Rows(s.model()), (RowsT{"6666", "6H66", "6.S6"}));
  EXPECT_NE(s.model().blockers[0], nullptr);
}

}  // namespace
}  // namespace jollop::board::test

namespace jollop::board::test {
namespace {

// The settling pass as plainly stated: the fall phase over every column (each piece to the
// lowest empty cell before the first stone below it), then the refill phase. Returns, per
// cell, the piece that ends there, or a marker for "a new piece".
std::vector<const TileEntity*> ReferenceSettle(const GameModel& m) {
  static const Block kNew(BlockType::Block6);
  const int w = m.Width(), h = m.Height();
  std::vector<const TileEntity*> c(m.tileEntities.begin(), m.tileEntities.end());
  for (int x = 0; x < w; ++x)
    for (int y = h - 1; y >= 0; --y) {
      const TileEntity* p = c[x + y * w];
      if (p == nullptr || IsEmptyBlock(p) || IsStoneBlock(p)) continue;
      int target = -1;
      for (int y2 = y; y2 < h; ++y2) {
        if (c[x + y2 * w] == nullptr)
          target = y2;
        else if (IsStoneBlock(c[x + y2 * w]))
          break;
      }
      if (target >= 0) {
        c[x + target * w] = p;
        c[x + y * w] = nullptr;
      }
    }
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h && !IsStoneBlock(c[x + y * w]); ++y)
      if (c[x + y * w] == nullptr) c[x + y * w] = &kNew;
  return c;
}

TEST(Gravity, MatchesThePlainAlgorithmOnRandomBoards) {
  Random random(99);
  const char kinds[] = "123.SBH";
  for (int round = 0; round < 300; ++round) {
    const int w = random.Range(1, 8), h = random.Range(1, 9);
    std::vector<std::string> rows(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '1'));
    for (auto& row : rows)
      for (char& ch : row) ch = kinds[random.Range(0, 7)];
    Session s(MakeLevel(rows), PlainConfig(), static_cast<std::uint64_t>(round));
    GameModel& m = s.model();
    for (int i = 0; i < m.CellCount(); ++i)
      if (!IsEmptyBlock(m.tileEntities[i]) && !IsStoneBlock(m.tileEntities[i]) && random.Range(0, 3) == 0) {
        s.flow().tiles().pools().Return(m.tileEntities[i]);
        m.tileEntities[i] = nullptr;
        s.flow().tiles().MarkCellEmptied(i);
      }
    const auto expected = ReferenceSettle(m);
    std::vector<const TileEntity*> before(m.tileEntities.begin(), m.tileEntities.end());
    s.flow().tiles().ApplyGravity();
    for (int i = 0; i < m.CellCount(); ++i) {
      const bool expectNew = expected[i] != nullptr &&
                             std::find(before.begin(), before.end(), expected[i]) == before.end();
      if (expectNew)
        EXPECT_TRUE(m.tileEntities[i] != nullptr &&
                    std::find(before.begin(), before.end(), m.tileEntities[i]) == before.end())
            << "round " << round << " cell " << i;
      else
        EXPECT_EQ(m.tileEntities[i], expected[i]) << "round " << round << " cell " << i;
    }
  }
}

}  // namespace
}  // namespace jollop::board::test

namespace jollop::board::test {
namespace {

// The id of the piece in each cell (0 for an empty cell).
std::vector<std::uint32_t> PieceIds(const GameModel& m) {
  std::vector<std::uint32_t> ids;
  for (const TileEntity* e : m.tileEntities) ids.push_back(e != nullptr ? e->id : 0);
  return ids;
}

// Without a presenter the rules take their quiet paths (settling, refills, pools); a board
// must play exactly as it does with one: the same pieces in every cell and the same score
// after every move, whatever holes, stones, balls, ice, collectables and boosters it holds.
TEST(Gravity, PlaysTheSameWithAndWithoutAPresenter) {
  struct Case {
    const char* name;
    RowsT rows;
    RowsT ice;
    int colours;
  };
  const Case cases[] = {
      {"plain random board", {"RRRRRRR", "RRRRRRR", "RRRRRRR", "RRRRRRR", "RRRRRRR", "RRRRRRR"}, {}, 3},
      {"holes, stones and balls",
       {"RR.RRRR", "RSRRBRR", "RRRR.RR", "RRSRRRR", "BRRRRSR", "RR.RRRR"}, {}, 3},
      {"ice and boosters",
       {"RRRHRRR", "RRDRRRR", "RRRRRXR", "VRRRRRR", "RRRRRRR", "RRRRRRR"},
       {"  ***  ", "       ", "*     *", "       ", "  ***  ", "       "}, 4},
      {"collectables wanted", {"RRCRRRR", "RRRRRRR", "RRRRRCR", "RRRRRRR", "RRRRRRR", "RRRRRRR"}, {}, 2},
  };
  for (const auto& c : cases) {
    Level level = MakeLevel(c.rows, c.ice);
    level.availableColors.clear();
    for (int k = 0; k < c.colours; ++k) level.availableColors.push_back(static_cast<ColorBlockType>(k));
    level.limit = 1000;
    level.collectableChance = 30;
    level.goals.push_back([] {
      auto goal = std::make_shared<CollectBlockGoal>();
      goal->blockType = BlockType::Collectable;
      goal->amount = 6;
      return goal;
    }());
    Session shown(level, PlainConfig(), 5);
    BoardDriver quiet(level, PlainConfig(), 5);
    quiet.Start();
    quiet.Advance(BoardDriver::kGoalsPopupTime);
    RandomBot botA(3), botB(3);
    for (int move = 0; move < 150 && !quiet.model().gameFinished; ++move) {
      const int a = botA.ChooseMove(shown.model());
      const int b = botB.ChooseMove(quiet.model());
      ASSERT_EQ(a, b) << c.name << ", move " << move;
      if (a >= 0) {
        shown.driver->TapIndex(a);
        quiet.TapIndex(b);
      }
      shown.Advance(0.7);
      quiet.Advance(0.7);
      ASSERT_EQ(Rows(quiet.model()), Rows(shown.model())) << c.name << ", move " << move;
      ASSERT_EQ(quiet.model().gameState.score, shown.model().gameState.score) << c.name;
      // The same counts for the goals, and the very same pooled pieces in the same cells:
      // both boards made their pieces in the same order, so a piece's id names it.
      ASSERT_EQ(quiet.model().gameState.collectedBlocks, shown.model().gameState.collectedBlocks)
          << c.name << ", move " << move;
      ASSERT_EQ(quiet.model().gameState.collectedBlockers, shown.model().gameState.collectedBlockers)
          << c.name << ", move " << move;
      ASSERT_EQ(PieceIds(quiet.model()), PieceIds(shown.model())) << c.name << ", move " << move;
    }
  }
}

}  // namespace
}  // namespace jollop::board::test
