// The board scene on the engine and the logic driver give the same board for the same seed
// and taps; the scene's own flow (goals popup, taps through the camera, HUD) works.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_driver.h"
#include "board/board_json.h"
#include "board/game_scene_setup.h"
#include "board/level_format.h"
#include "board/memory_preferences.h"
#include "board/scene_replay.h"
#include "engine/headless_host.h"
#include "platform/platform.h"

namespace jollop::board {
namespace {

class SceneReplayTest : public ::testing::Test {
 protected:
  SceneReplayTest() {
    platform::Services s;
    s.prefs = &prefs;
    platform::SetCurrent(s);
  }
  ~SceneReplayTest() override { platform::SetCurrent({}); }
  MemoryPreferences prefs;
  const std::string config = std::string(JOLLOP_RESOURCE_DIR) + "/game_configuration.json";
};

std::string OnDriver(const std::string& levelFile, const std::string& configFile, std::uint64_t seed,
                     const std::vector<std::pair<int, int>>& taps) {
  BoardDriver driver(LoadJsonFile<Level>(levelFile), LoadJsonFile<GameConfiguration>(configFile), seed);
  driver.Start();
  driver.Advance(BoardDriver::kGoalsPopupTime);
  for (const auto& [x, y] : taps) {
    driver.Tap(x, y);
    driver.Advance(1.5);
  }
  return BoardStateJson(driver.flow());
}

TEST_F(SceneReplayTest, SceneAndDriverAgreeOnShippedLevels) {
  struct Case { int level; std::uint64_t seed; std::vector<std::pair<int, int>> taps; };
  const Case cases[] = {
      {1, 7, {{3, 4}, {4, 4}, {2, 2}, {0, 6}, {5, 1}}},
      {4, 11, {{1, 1}, {2, 3}, {4, 4}, {3, 0}, {2, 5}, {1, 6}}},
      {9, 3, {{0, 0}, {4, 4}, {3, 5}, {6, 2}, {2, 2}, {5, 5}, {1, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    const std::string file = std::string(JOLLOP_RESOURCE_DIR) + "/Levels/" + std::to_string(c.level) + ".json";
    SceneReplay r{file, config, JOLLOP_RESOURCE_DIR, c.seed, c.taps};
    const std::string scene = ReplayOnScene(r);
    EXPECT_EQ(scene, OnDriver(file, config, c.seed, c.taps));
    EXPECT_NE(scene.find("\"score\":"), std::string::npos);
  }
}

TEST_F(SceneReplayTest, GoalsPopupStartsPlayAndATapScoresThroughTheCamera) {
  engine::HeadlessHost h({1080, 1920, JOLLOP_RESOURCE_DIR});
  GameSceneSetup setup;
  setup.level = 1;
  setup.seed = 5;
  h.host().RegisterScene("GameScene", [setup](engine::Scene& s) { BuildGameScene(s, setup); });
  h.host().LoadScene("GameScene");
  h.StepFrames(3);
  GameScene* scene = GameScene::Instance();
  ASSERT_TRUE(scene && scene->loaded());
  EXPECT_TRUE(scene->IsPopupOpen());  // the goals popup
  EXPECT_FALSE(scene->model().gameStarted);
  h.StepSeconds(2.45);
  EXPECT_TRUE(scene->model().gameStarted);
  EXPECT_FALSE(scene->IsPopupOpen());
  EXPECT_EQ(h.host().Find("GameCanvas/TopBar/LimitTitle")->GetComponent<engine::Text>()->text, "Moves");
  const int limit = scene->model().currentLimit;
  // Tap every cell until one resolves a group: the move count drops and the score rises.
  const int cells = scene->model().CellCount();
  for (int i = 0; i < cells && scene->model().currentLimit == limit; ++i) {
    h.PressAt(scene->CellScreenPoint(i));
    h.StepSeconds(1.5);
  }
  EXPECT_EQ(scene->model().currentLimit, limit - 1);
  EXPECT_GT(scene->model().gameState.score, 0);
  EXPECT_EQ(h.host().Find("GameCanvas/TopBar/ScoreText")->GetComponent<engine::Text>()->text,
            std::to_string(scene->model().gameState.score));
}

TEST_F(SceneReplayTest, BrokenLevelStopsTheSceneWithAClearError) {
  engine::HeadlessHost h({1080, 1920, JOLLOP_RESOURCE_DIR});
  GameSceneSetup setup;
  setup.levelFile = std::string(JOLLOP_TEST_DIR) + "/fixtures/bad_tiles_count.json";
  h.host().RegisterScene("GameScene", [setup](engine::Scene& s) { BuildGameScene(s, setup); });
  h.host().LoadScene("GameScene");
  h.StepFrames(5);
  ASSERT_NE(GameScene::Instance(), nullptr);
  EXPECT_FALSE(GameScene::Instance()->loaded());
  EXPECT_TRUE(h.log().Contains("board not started"));
  EXPECT_TRUE(h.log().Contains("bad_tiles_count.json"));
}

}  // namespace
}  // namespace jollop::board
