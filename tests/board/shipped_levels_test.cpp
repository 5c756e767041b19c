// The 200 shipped levels: each loads, obeys the format and the checks a designer runs, has
// its stage row with the reward the board offers, and a short run of the player model wins
// it at least once.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "board/bots/board_batch.h"
#include "board/bots/level_check.h"
#include "board/level/level_format.h"
#include "board/bots/level_writer.h"
#include "board/bots/memory_preferences.h"
#include "platform/platform.h"

namespace jollop::board {
namespace {

const std::string kResources = JOLLOP_RESOURCE_DIR;
constexpr int kLevels = 200;

std::vector<Level> LoadAll() {
  std::vector<Level> levels;
  for (int n = 1; n <= kLevels; ++n)
    levels.push_back(LoadJsonFile<Level>(ResourceFilePath(kResources, "Levels/" + std::to_string(n))));
  return levels;
}

TEST(ShippedLevels, EveryLevelLoadsAndPassesTheChecks) {
  const auto levels = LoadAll();
  bool moves = false, time = false, holes = false;
  bool goalKinds[3] = {};
  for (int n = 1; n <= kLevels; ++n) {
    const Level& level = levels[static_cast<std::size_t>(n - 1)];
    SCOPED_TRACE("level " + std::to_string(n));
    EXPECT_EQ(level.id, n);
    for (const auto& w : CheckLevel(level)) ADD_FAILURE() << w;
    // The files are the writer's output: reading and writing again changes nothing.
    const std::string path = ResourceFilePath(kResources, "Levels/" + std::to_string(n));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(LevelFileText(level), text.str());
    (level.limitType == LimitType::Moves ? moves : time) = true;
    for (const auto& t : level.tiles) holes = holes || IsHoleTile(t);
    for (const auto& g : level.goals) {
      goalKinds[0] = goalKinds[0] || dynamic_cast<const ReachScoreGoal*>(g.get()) != nullptr;
      goalKinds[1] = goalKinds[1] || dynamic_cast<const CollectBlockGoal*>(g.get()) != nullptr;
      goalKinds[2] = goalKinds[2] || dynamic_cast<const CollectBlockerGoal*>(g.get()) != nullptr;
    }
  }
  EXPECT_TRUE(moves && time && holes);
  EXPECT_TRUE(goalKinds[0] && goalKinds[1] && goalKinds[2]);
  EXPECT_FALSE(std::filesystem::exists(ResourceFilePath(kResources, "Levels/" + std::to_string(kLevels + 1))));
}

TEST(ShippedLevels, TheStageTableHasOneRowPerLevelWithTheBoardsReward) {
  std::ifstream in(std::string(JOLLOP_TEST_DIR) + "/../../resources-src/tables/stage_data.tsv");
  ASSERT_TRUE(in);
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    ++rows;
    std::istringstream cells(line);
    std::string id, reward, taken;
    std::getline(cells, id, '\t');
    std::getline(cells, reward, '\t');
    std::getline(cells, taken, '\t');
    EXPECT_EQ(id, std::to_string(rows));
    // The dollar popup offers 10.00 for every level's first win.
    EXPECT_EQ(std::stod(reward), 10.0) << "level " << id;
    EXPECT_EQ(taken, "0") << "level " << id;
  }
  EXPECT_EQ(rows, kLevels);
}

TEST(ShippedLevels, AShortRunOfThePlayerModelWinsEachLevel) {
  MemoryPreferences prefs;
  platform::Services services;
  services.prefs = &prefs;
  platform::SetCurrent(services);
  const auto config = LoadJsonFile<GameConfiguration>(ResourceFilePath(kResources, "game_configuration"));
  const auto levels = LoadAll();
  std::vector<const Level*> pointers;
  for (const auto& l : levels) pointers.push_back(&l);
  BatchPlan plan;
  plan.runs = 12;
  plan.seed = 7;
  // A careful player: the hardest levels are won by about one attempt in four.
  plan.options.player.mistakeRate = 0.05;
  const auto results = PlayBatch(pointers, config, plan);
  for (std::size_t l = 0; l < results.size(); ++l) {
    int wins = 0;
    for (const auto& r : results[l]) wins += r.won ? 1 : 0;
    EXPECT_GT(wins, 0) << "level " << l + 1;
  }
  platform::SetCurrent({});
}

}  // namespace
}  // namespace jollop::board
