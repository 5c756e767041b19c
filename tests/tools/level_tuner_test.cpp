// The level tuner: star thresholds from winning scores, the stage table against the level
// files, and a tuned row that is the same whatever the number of threads.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "board/level/level_format.h"
#include "board/bots/level_writer.h"
#include "board/bots/memory_preferences.h"
#include "platform/platform.h"
#include "stage_table.h"
#include "tuner.h"

namespace jollop::levels {
namespace {

using namespace jollop::board;
namespace fs = std::filesystem;

TEST(Thresholds, EveryWinEarnsAStarAndTheThresholdsRise) {
  struct Case { std::vector<int> scores; int floor; int s1, s2, s3; };
  const Case cases[] = {
      // One star at or below the lowest win, two from the median, three near the top.
      {{500, 620, 700, 810, 900, 950, 1000, 1200, 1400, 1600}, 0, 500, 900, 1200},
      // A score goal sets the floor of the first star.
      {{1234, 1300, 1500}, 1200, 1230, 1300, 1310},
      // All wins alike: still three distinct thresholds.
      {{700, 700, 700}, 0, 700, 710, 720},
      // No win at all.
      {{}, 600, 600, 610, 620},
  };
  for (const Case& c : cases) {
    Level level;
    SetThresholds(level, c.scores, c.floor);
    EXPECT_EQ(level.score1, c.s1);
    EXPECT_EQ(level.score2, c.s2);
    EXPECT_EQ(level.score3, c.s3);
    for (int s : c.scores) EXPECT_GE(StarsFor(level, s), 1) << s;
  }
}

class StageTable : public ::testing::Test {
 protected:
  StageTable() {
    fs::create_directories(dir / "Levels");
    for (int n = 1; n <= 3; ++n) std::ofstream(dir / "Levels" / (std::to_string(n) + ".json")) << "{}";
  }
  ~StageTable() override { fs::remove_all(dir); }
  std::vector<std::string> Check(const std::string& rows, int levels = 3) {
    std::ofstream(dir / "stage.tsv") << rows;
    return CheckStageTable((dir / "stage.tsv").string(), (dir / "Levels").string(), levels);
  }
  const fs::path dir = fs::temp_directory_path() / "jollop_stage_table_test";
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
  for (const Case& c : cases) {
    const auto faults = Check(c.rows);
    bool found = false;
    for (const auto& f : faults) found = found || f.find(c.fault) != std::string::npos;
    EXPECT_TRUE(found) << c.fault << " not among " << faults.size() << " faults";
  }
}

TEST(TuneRow, ReachesTheBandAndIsTheSameOnAnyNumberOfThreads) {
  MemoryPreferences prefs;
  platform::Services services;
  services.prefs = &prefs;
  platform::SetCurrent(services);
  const auto config =
      LoadJsonFile<GameConfiguration>(ResourceFilePath(JOLLOP_RESOURCE_DIR, "game_configuration"));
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
  EXPECT_GE(one.level.limit, LimitRangeOf(LimitType::Moves).min);
  EXPECT_LE(one.level.limit, LimitRangeOf(LimitType::Moves).max);
  platform::SetCurrent({});
}

}  // namespace
}  // namespace jollop::levels
