// The level tuner: star thresholds from winning scores, the stage table against the level
// files, and a tuned row that is the same whatever the number of threads.
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "board/level/level_format.h"
#include "board/bots/level_writer.h"
#include "board/bots/memory_preferences.h"
#include "platform/platform.h"
#include "stage_table.h"
#include "tuner.h"
#include "platform/test_temp_dir.h"

namespace jollop::levels {
namespace {

using namespace jollop::board;
namespace fs = std::filesystem;

// Each case gives wins as score and moves, the lowest score that must earn a star, and the three
// expected thresholds. In the first case the ten scores have 900 and 950 in the middle, and the
// lower one becomes the second threshold.
TEST(Thresholds, EveryWinEarnsAStarAndThreeStarsGoToTheFastestWins) {
  struct Case { std::vector<Win> wins; int floor; int s1, s2, s3; };
  const Case cases[] = {
      // One star from the guaranteed score, two from the median, three from the fastest
      // 30% (moves 5, 6, 8: median score 1400).
      {{{500, 20}, {620, 18}, {700, 17}, {810, 15}, {900, 14}, {950, 12}, {1000, 11}, {1400, 8}, {1200, 6}, {1600, 5}},
       450, 450, 900, 1400},
      // A score goal sets the first star; rounded down to tens.
      {{{1234, 9}, {1300, 8}, {1500, 7}}, 1205, 1200, 1300, 1500},
      // All wins alike: still three distinct thresholds.
      {{{700, 10}, {700, 10}, {700, 10}}, 0, 10, 700, 710},
      // No win at all.
      {{}, 600, 600, 610, 620},
  };
  // The last check ties the thresholds back to the wins: a win at or above the floor must get at
  // least one star. Rounding the floor down keeps this true, as 1205 becomes 1200 and a win of
  // exactly 1205 would still pass.
  for (const Case& c : cases) {
    Level level;
    SetThresholds(level, c.wins, c.floor);
    EXPECT_EQ(level.score1, c.s1);
    EXPECT_EQ(level.score2, c.s2);
    EXPECT_EQ(level.score3, c.s3);
    for (const Win& w : c.wins) EXPECT_GE(StarsFor(level, w.score), w.score >= c.floor ? 1 : 0) << w.score;
  }
}

TEST(Thresholds, TheGuaranteedWinScoreCountsWhatTheGoalsDestroy) {
  GameConfiguration config;
  // Kinds without an override count 10 each; Ball is raised to 30 and Ice to 20, so a wrong lookup
  // changes the expected sums.
  config.defaultTileScore = 10;
  BlockScore ball;
  ball.type = BlockType::Ball;
  ball.score = 30;
  BlockerScore iceScore;
  iceScore.type = BlockerType::Ice;
  iceScore.score = 20;
  config.tileScoreOverrides = {ball, iceScore};
  // Goals are held as functions that make them, because a unique_ptr cannot be copied out of an
  // initializer list. Each case builds its own goals when it runs.
  struct Case { std::vector<std::function<std::unique_ptr<Goal>()>> goals; int want; };
  const auto score = [](int s) {
    return [s] {
      auto g = std::make_unique<ReachScoreGoal>();
      g->score = s;
      return std::unique_ptr<Goal>(std::move(g));
    };
  };
  const auto block = [](BlockType t, int n) {
    return [t, n] {
      auto g = std::make_unique<CollectBlockGoal>();
      g->blockType = t;
      g->amount = n;
      return std::unique_ptr<Goal>(std::move(g));
    };
  };
  const auto ice = [](int n) {
    return [n] {
      auto g = std::make_unique<CollectBlockerGoal>();
      g->blockerType = BlockerType::Ice;
      g->amount = n;
      return std::unique_ptr<Goal>(std::move(g));
    };
  };
  // Collect goals on different kinds add up: 20 blocks at 10 and 4 balls at 30 give 320. Goals on
  // the same kind take the larger amount, so 4 and 3 balls give 120, not 210. A score goal
  // competes with that sum: 1000 beats 10 ice at 20, which is 200.
  const Case cases[] = {
      {{score(900)}, 900},
      {{block(BlockType::Block2, 20), block(BlockType::Ball, 4)}, 20 * 10 + 4 * 30},
      {{ice(10), block(BlockType::Block1, 5)}, 10 * 20 + 5 * 10},
      // Two goals on one kind are met by the same pieces.
      {{block(BlockType::Ball, 4), block(BlockType::Ball, 3)}, 4 * 30},
      // The score goal when it is the higher.
      {{score(1000), ice(10)}, 1000},
      {{}, 0},
  };
  for (const Case& c : cases) {
    Level level;
    for (const auto& make : c.goals) level.goals.push_back(make());
    EXPECT_EQ(GuaranteedWinScore(level, config), c.want);
  }
}

class StageTable : public ::testing::Test {
 protected:
  StageTable() {
    fs::create_directories(dir / "Levels");
    // The stream is a temporary, so each file is closed and complete on disk by the end of its
    // statement.
    for (int n = 1; n <= 3; ++n) std::ofstream(dir / "Levels" / (std::to_string(n) + ".json")) << "{}";
  }
  // Every call overwrites the same stage.tsv, so cases do not see each other's rows. The level
  // files 1 to 3 stay as the constructor made them.
  std::vector<std::string> Check(const std::string& rows, int levels = 3) {
    std::ofstream(dir / "stage.tsv") << rows;
    return CheckStageTable((dir / "stage.tsv").string(), (dir / "Levels").string(), levels);
  }
  // The order of these two members matters: dir is initialised from temp, and members are built in
  // the order they are declared.
  const jollop::testing::TempDir temp;
  const fs::path dir = temp.path();
};

TEST_F(StageTable, AgreesWithTheLevelFilesOrNamesTheFault) {
  EXPECT_TRUE(Check(StageTableText(3)).empty());
  struct Case { std::string rows; std::string fault; };
  const Case cases[] = {
      {"1\t10\t0\n2\t5\t0\n3\t10\t0\n", "level 2: dollar reward 5 differs from the board's 10"},
      {"1\t10\t0\n2\t10\t1\n3\t10\t0\n", "level 2: shipped with its reward taken"},
      {"1\t10\t0\n3\t10\t0\n", "row 2 has id \"3\""},
      {"1\t10\t0\n2\t10\t0\n", "level 3: level file without a row"},
      {StageTableText(4), "level 4: row without a level file"},
  };
  // A case passes when its fault is among those reported, since one bad row may cause more than
  // one line.
  for (const Case& c : cases) {
    const auto faults = Check(c.rows);
    bool found = false;
    for (const auto& f : faults) found = found || f.find(c.fault) != std::string::npos;
    EXPECT_TRUE(found) << c.fault << " not among " << faults.size() << " faults";
  }
}

// The same row is tuned with one job and with three, and the level files are compared as text, so
// any difference that reaches the file fails the test.
TEST(TuneRow, ReachesTheBandAndIsTheSameOnAnyNumberOfThreads) {
  MemoryPreferences prefs;
  platform::Services services;
  services.prefs = &prefs;
  platform::SetCurrent(services);
  const auto config =
      LoadJsonFile<GameConfiguration>(ResourceFilePath(JOLLOP_RESOURCE_DIR, "game_configuration"));
  // The row is copied out with front(), so it outlives the temporary table it was parsed into.
  const auto row = design::ParseDesignTable(
                       "level\tchapter\tsource\tshape\tcolors\tmechanics\tgoals\tlimit\ttarget\n"
                       "1\t2\tgen\tdiamond 7x7\t4\tice 6\tice, color\tmoves\t60-80\n")
                       .front();
  TuneSettings settings;
  settings.searchRuns = 60;
  settings.verifyRuns = 80;
  settings.jobs = 1;
  const TuneOutcome one = TuneRow(row, config, settings);
  settings.jobs = 3;
  const TuneOutcome three = TuneRow(row, config, settings);
  EXPECT_EQ(LevelFileText(one.level), LevelFileText(three.level));
  EXPECT_TRUE(one.inBand) << one.summary.winRate;
  EXPECT_TRUE(one.warnings.empty());
  // Reached by the limit alone: the designer's ice and goals ship as asked.
  EXPECT_TRUE(one.changes.empty()) << one.changes.front();
  EXPECT_GE(one.level.limit, LimitRangeOf(LimitType::Moves).min);
  EXPECT_LE(one.level.limit, LimitRangeOf(LimitType::Moves).max);
  // The services hold a pointer to the local prefs, so they are cleared before prefs goes out of
  // scope.
  platform::SetCurrent({});
}

}  // namespace
}  // namespace jollop::levels
