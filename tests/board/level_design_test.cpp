// The design table reader, the board builder and the level checks.
#include <gtest/gtest.h>

#include "board/design/level_design.h"
#include "board/bots/level_check.h"
#include "board/level/level_format.h"
#include "board/bots/level_writer.h"

namespace jollop::board::design {
namespace {

constexpr const char* kHeader = "level\tchapter\tsource\tshape\tcolors\tmechanics\tgoals\tlimit\ttarget\tnote\n";

// Goes through one full row and one sparse row: the second has "-" for no mechanics and no note
// cell.
TEST(DesignTable, ReadsRowsSkippingCommentsAndBlankLines) {
  const std::string text = std::string("# a comment\n") + kHeader +
                           "1\t1\tgen\tdiamond 8x9\t4\tice 12, stone 3, bonus\tice, score\tmoves\t80-90\tfirst\n"
                           "\n# chapter 2\n"
                           "2\t2\thand\trect 9x9\t5\t-\tcolors\ttime\t40-50\n";
  const auto rows = ParseDesignTable(text);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].shape, Shape::Diamond);
  EXPECT_EQ(rows[0].width, 8);
  EXPECT_EQ(rows[0].height, 9);
  EXPECT_EQ(rows[0].mechanics.ice, 12);
  EXPECT_EQ(rows[0].mechanics.stone, 3);
  EXPECT_TRUE(rows[0].mechanics.bonus);
  EXPECT_EQ(rows[0].goals, (std::vector<GoalKind>{GoalKind::Ice, GoalKind::Score}));
  // The middle of 80-90 percent, given as a fraction: (0.80 + 0.90) / 2.
  EXPECT_DOUBLE_EQ(rows[0].TargetMid(), 0.85);
  EXPECT_EQ(rows[0].note, "first");
  EXPECT_TRUE(rows[1].hand);
  EXPECT_EQ(rows[1].limit, LimitType::Time);
  // Comments, the header and blank lines count too: comment 1, header 2, first row 3, blank 4,
  // comment 5, second row 6.
  EXPECT_EQ(rows[1].line, 6);
  // Move levels have the remaining-moves bonus unless a row turns it off; timed levels never.
  EXPECT_TRUE(rows[0].Bonus());
  EXPECT_FALSE(rows[1].Bonus());
  // The first row does not mention flex, so this is the default. The row below shows that an
  // explicit 0 is kept and not taken as missing.
  EXPECT_EQ(rows[0].mechanics.flex, 20);
  const auto off = ParseDesignTable(std::string(kHeader) + "1\t1\tgen\trect 8x8\t4\tnobonus, flex 0\tscore\tmoves\t80-90\n");
  EXPECT_FALSE(off[0].Bonus());
  EXPECT_EQ(off[0].mechanics.flex, 0);
  // Follows the setting on into the built level, where the game reads it.
  EXPECT_FALSE(BuildLevel(off[0], 1, {500, 0, 0}).awardBoostersWithRemainingMoves);
}

// Each row breaks a single rule, so the expected message can come from that rule alone.
TEST(DesignTable, FaultsNameTheLineAndTheCell) {
  struct Case { const char* row; const char* fault; };
  const Case cases[] = {
      {"1\t1\tgen\toval 8x8\t4\t-\tscore\tmoves\t80-90", "line 2: unknown shape \"oval\""},
      {"1\t1\tgen\trect 8x8\t4\t-\tscore\tmoves\t90-80", "line 2: target 90-80 is empty"},
      {"1\t1\tgen\trect 8x8\t9\t-\tscore\tmoves\t80-90", "line 2: colors 9 is outside 3-6"},
      {"1\t1\tgen\trect 8x8\t4\tlava 3\tscore\tmoves\t80-90", "line 2: unknown mechanic \"lava\""},
      {"1\t1\tgen\trect 8x8\t4\t-\tscore, score\tmoves\t80-90", "line 2: goal \"score\" given twice"},
      {"1\t1\tgen\trect 8x8\t4\t-\tscore\tturns\t80-90", "line 2: limit must be moves or time"},
      {"2\t1\tgen\trect 8x8\t4\t-\tscore\tmoves\t80-90", "line 2: the first row must be level 1"},
      {"1\t1\tgen\trect 8x8\t4\t-\tscore", "line 2: 7 cells, at least 9 expected"},
      {"1\t1\tgen\trect 8x8\t4\tbonus, nobonus\tscore\tmoves\t80-90", "line 2: bonus and nobonus contradict"},
      {"1\t1\tgen\trect 8x8\t4\tflex 120\tscore\tmoves\t80-90", "line 2: flex 120 is outside 0-100"},
  };
  for (const Case& c : cases) {
    try {
      ParseDesignTable(std::string(kHeader) + c.row + "\n");
      // Reached only when the parser throws nothing. Without it, an accepted bad row would pass
      // unnoticed.
      ADD_FAILURE() << "accepted: " << c.row;
    } catch (const DesignError& e) {
      // Looks for the text inside the message, so the parser may put more around it.
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
    }
  }
}

// Takes the cells from the shape column onwards and fills in level 1, chapter 3 and a generated
// source. The row is returned by value, since the parsed list is gone after this statement.
DesignRow Row(const std::string& cells) {
  return ParseDesignTable(std::string(kHeader) + "1\t3\tgen\t" + cells + "\n").front();
}

TEST(LevelBuilder, SameSeedSameBoardAndObstaclesMirrored) {
  const DesignRow row = Row("rect 9x9\t5\tice 10, stone 4, ball 6, boosters 2\tice, stone, ball, colors\tmoves\t50-60");
  const GoalAmounts amounts{0, 20, 0};
  const Level a = BuildLevel(row, 7, amounts);
  // Comparing the written file text covers everything the writer puts out in one go. The same seed
  // must repeat it exactly and another seed must change it.
  EXPECT_EQ(LevelFileText(a), LevelFileText(BuildLevel(row, 7, amounts)));
  EXPECT_NE(LevelFileText(a), LevelFileText(BuildLevel(row, 8, amounts)));
  int ice = 0, stones = 0, balls = 0, boosters = 0;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const auto& t = a.tiles[static_cast<std::size_t>(x + y * 9)];
      // Tiles are stored row by row, so x + y * 9 is the cell and 8 - x its partner in the same
      // row. The middle column, x = 4, is its own partner.
      const auto& mirror = a.tiles[static_cast<std::size_t>(8 - x + y * 9)];
      ice += BlockerOf(t) == BlockerType::Ice;
      // Only blockers are compared here; block types may differ between the two halves.
      EXPECT_EQ(BlockerOf(t), BlockerOf(mirror)) << x << "," << y;
      if (const auto* b = std::get_if<BlockTile>(&t)) {
        stones += b->type == BlockType::Stone;
        balls += b->type == BlockType::Ball;
        if (y == 0) {
          EXPECT_NE(b->type, BlockType::Stone) << "a stone in the top row starves its column";
        }
      } else {
        // A tile that is not a block tile is counted as a booster. Holes would not end up here, as
        // they are block tiles of type Empty.
        ++boosters;
      }
    }
  EXPECT_EQ(ice, 10);
  EXPECT_EQ(stones, 4);
  EXPECT_EQ(balls, 6);
  EXPECT_EQ(boosters, 2);
  // Obstacle goals ask for every one on the board; colour goals for the amounts given.
  ASSERT_EQ(a.goals.size(), 5u);
  EXPECT_EQ(a.goals[0]->Description(), "Collect 10 Ice");
  EXPECT_EQ(a.goals[1]->Description(), "Collect 4 Stone");
  EXPECT_EQ(a.goals[2]->Description(), "Collect 6 Ball");
  // The single word "colors" in the goals cell becomes two goals, which makes five in all, and the
  // two must not ask for the same thing.
  EXPECT_NE(a.goals[3]->Description(), a.goals[4]->Description());
  EXPECT_EQ(a.availableColors.size(), 5u);
}

TEST(LevelBuilder, ShapesCutHolesAndKeepTheBoardWhole) {
  // Relies on Split being the last shape in the enum; a shape added after it would not be visited.
  for (int s = 0; s <= static_cast<int>(Shape::Split); ++s) {
    const auto shape = static_cast<Shape>(s);
    int holes = 0;
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x) {
        holes += IsShapeHole(shape, 9, 9, x, y);
        // Mirrored left to right, or (stairs, zigzag) turned half round.
        const bool turned = shape == Shape::Stairs || shape == Shape::Zigzag;
        EXPECT_EQ(IsShapeHole(shape, 9, 9, x, y), IsShapeHole(shape, 9, 9, 8 - x, turned ? 8 - y : y))
            << ShapeName(shape) << " " << x << "," << y;
      }
    SCOPED_TRACE(std::string(ShapeName(shape)));
    if (shape == Shape::Rect)
      EXPECT_EQ(holes, 0);
    else
      EXPECT_GT(holes, 0);
    // At most 39 of the 81 cells may be holes, which leaves at least 42 to play on.
    EXPECT_LT(holes, 40);
  }
}

TEST(LevelChecks, FindImpossibleGoalsBadRangesAndThresholds) {
  // The order of the goals matters below: 0 is ice, 1 is ball and 2 is colour, and the cases
  // replace them by index.
  Level base = BuildLevel(Row("rect 7x7\t4\tice 4, ball 2\tice, ball, color\tmoves\t50-60"), 1, {0, 10, 0});
  base.limit = 20;
  base.score1 = 100;
  base.score2 = 200;
  base.score3 = 300;
  // The base level must give no warnings at all, because each case expects exactly one after its
  // change.
  EXPECT_TRUE(CheckLevel(base).empty());
  struct Case { const char* fault; void (*spoil)(Level&); };
  const Case cases[] = {
      {"star thresholds out of order", [](Level& l) { l.score2 = l.score3; }},
      {"collectableChance 120 is outside 0-100", [](Level& l) { l.collectableChance = 120; }},
      {"limit 0 is outside 1-99", [](Level& l) { l.limit = 0; }},
      {"impossible, the board has 4 ice", [](Level& l) {
         // A new goal replaces the old one because copying a level copies only the pointers, so
         // the goal objects are shared with the base. This one asks for 5 ice where the board has
         // 4.
         auto g = std::make_shared<CollectBlockerGoal>();
         g->blockerType = BlockerType::Ice;
         g->amount = 5;
         l.goals[0] = g;
       }},
      {"impossible, the board has 2", [](Level& l) {
         auto g = std::make_shared<CollectBlockGoal>();
         g->blockType = BlockType::Ball;
         g->amount = 3;
         l.goals[1] = g;
       }},
      {"the colour is not refilled", [](Level& l) {
         auto g = std::make_shared<CollectBlockGoal>();
         // The row asks for four colours and this one is not among those that fall in, so the goal
         // could not be refilled.
         g->blockType = BlockType::Block6;
         g->amount = 3;
         l.goals[2] = g;
       }},
      {"limit 3 is too short to play", [](Level& l) { l.limit = 3; }},
      {"only one colour", [](Level& l) { l.availableColors.resize(1); }},
      {"cell 0,0 is isolated", [](Level& l) {
         // Holes right of and below the top-left corner wall it in.
         std::get<BlockTile>(l.tiles[1]).type = BlockType::Empty;
         // The board is 7 wide, so index 1 is the cell to the right of the corner and index 7 the
         // one below it. std::get throws if a tile is not a block tile, which holds here because
         // the row asks for no boosters.
         std::get<BlockTile>(l.tiles[7]).type = BlockType::Empty;
       }},
      {"the stars reward the last tap's overshoot", [](Level& l) {
         l.limitType = LimitType::Time;
         // Drops the ball and colour goals, and slot 0 is then overwritten, so the score of 500 is
         // the only goal left.
         l.goals.resize(1);
         auto g = std::make_shared<ReachScoreGoal>();
         g->score = 500;
         l.goals[0] = g;
         // Ice and ball goals gone: keep the board's obstacles out of the goal checks.
       }},
      {"collectables: the goals need 2", [](Level& l) {
         auto g = std::make_shared<CollectBlockGoal>();
         g->blockType = BlockType::Collectable;
         g->amount = 2;
         // Added as a fourth goal, so the three valid ones stay and the missing collectables are
         // the only complaint.
         l.goals.push_back(g);
       }},
  };
  for (const Case& c : cases) {
    // Each case spoils its own copy, so changes do not add up from one case to the next.
    Level level = base;
    c.spoil(level);
    const auto warnings = CheckLevel(level);
    // Exactly one warning also proves that a fault does not set off unrelated checks.
    ASSERT_EQ(warnings.size(), 1u) << c.fault;
    EXPECT_NE(warnings[0].find(c.fault), std::string::npos) << warnings[0];
  }
}

// Reads a shipped level, writes it, reads that text and writes it again; both texts must match. A
// field that the writer leaves out would not show up here.
TEST(LevelWriter, WritesWhatTheReaderReads) {
  const std::string path = ResourceFilePath(JOLLOP_RESOURCE_DIR, "Levels/12");
  const Level level = LoadJsonFile<Level>(path);
  const std::string text = LevelFileText(level);
  EXPECT_EQ(LevelFileText(ParseLevel(text, "written")), text);
  // The type tag must be in the text for the reader to tell a booster tile from a block tile, so
  // the chosen level has to contain at least one booster.
  EXPECT_NE(text.find("\"$type\": \"Brindle.Game.Common.BoosterTile\""), std::string::npos);
}

}  // namespace
}  // namespace jollop::board::design
