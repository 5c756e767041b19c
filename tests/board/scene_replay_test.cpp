// The board scene on the engine and the logic driver give the same board for the same seed
// and taps; the scene's own flow (goals popup, taps through the camera, HUD) works.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "board/bots/board_bot.h"
#include "board/bots/board_driver.h"
#include "board/rules/board_json.h"
#include "board/bots/board_simulation.h"
#include "board/scene/game_scene_setup.h"
#include "board/level/level_format.h"
#include "board/bots/memory_preferences.h"
#include "board/scene/scene_replay.h"
#include "engine/core/component.h"
#include "engine/headless_host.h"
#include "engine/core/host.h"
#include "engine/core/node.h"
#include "platform/platform.h"
#include "progress/popups/board_scene_parts.h"

namespace jollop::board {
namespace {

GameSceneSetup SceneFor(int level, std::uint64_t seed, std::string levelFile = "") {
  GameSceneSetup setup;
  setup.parts = progress::BoardPopupParts();
  setup.level = level;
  setup.seed = seed;
  setup.levelFile = std::move(levelFile);
  return setup;
}

class SceneReplayTest : public ::testing::Test {
 protected:
  SceneReplayTest() {
    platform::Services s;
    s.prefs = &prefs;
    platform::SetCurrent(s);
  }
  ~SceneReplayTest() override {
    platform::SetCurrent({});
    SelectedGameSetup() = GameSceneSetup{};
  }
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
    SceneReplay r{LoadJsonFile<Level>(file), LoadJsonFile<GameConfiguration>(config), JOLLOP_RESOURCE_DIR, c.seed, c.taps};
    r.parts = progress::BoardPopupParts();
    const std::string scene = ReplayOnScene(r);
    EXPECT_EQ(scene, OnDriver(file, config, c.seed, c.taps));
    EXPECT_NE(scene.find("\"score\":"), std::string::npos);
  }
}

// Reloads the board scene on the first press it sees, as a popup button that restarts the
// level would.
class ReloadOnFirstPress : public engine::Component {
 protected:
  void OnUpdate() override {
    if (done_ || !host().input().pointerDown()) return;
    done_ = true;
    host().LoadScene("GameScene");
  }

 private:
  bool done_ = false;
};

TEST_F(SceneReplayTest, SeedZeroIsRepeatableAndATapThatReloadsTheSceneIsFollowed) {
  const std::string dir = JOLLOP_RESOURCE_DIR;
  SceneReplay r{LoadJsonFile<Level>(ResourceFilePath(dir, "Levels/10")),
                LoadJsonFile<GameConfiguration>(ResourceFilePath(dir, "game_configuration")), dir, 0, {{0, 0}, {3, 4}},
                1.5};
  r.parts = progress::BoardPopupParts();
  EXPECT_EQ(ReplayOnScene(r), ReplayOnScene(r));  // no clock in the seed
  const std::string afterReload = ReplayOnScene(r, [](engine::Host& host) {
    engine::Node& reloader = host.CreateNode("reloader");
    host.DontDestroyOnLoad(reloader);
    reloader.AddComponent<ReloadOnFirstPress>();
  });
  EXPECT_NE(afterReload.find("\"cells\""), std::string::npos);
  EXPECT_NE(afterReload, ReplayOnScene(r));  // the first tap's board was replaced
}

TEST_F(SceneReplayTest, GoalsPopupStartsPlayAndATapScoresThroughTheCamera) {
  engine::HeadlessHost h({1080, 1920, JOLLOP_RESOURCE_DIR});
  GameSceneSetup setup;
  setup.parts = progress::BoardPopupParts();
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
  EXPECT_EQ(h.host().Find("GameCanvas/Hud/TopBar/LimitTitle")->GetComponent<engine::Text>()->text, "Moves");
  const int limit = scene->model().currentLimit;
  // Tap every cell until one resolves a group: the move count drops and the score rises.
  const int cells = scene->model().CellCount();
  for (int i = 0; i < cells && scene->model().currentLimit == limit; ++i) {
    h.PressAt(scene->CellScreenPoint(i));
    h.StepSeconds(1.5);
  }
  EXPECT_EQ(scene->model().currentLimit, limit - 1);
  EXPECT_GT(scene->model().gameState.score, 0);
  EXPECT_EQ(h.host().Find("GameCanvas/Hud/TopBar/ScoreText")->GetComponent<engine::Text>()->text,
            std::to_string(scene->model().gameState.score));
}

TEST_F(SceneReplayTest, BrokenLevelStopsTheSceneWithAClearError) {
  engine::HeadlessHost h({1080, 1920, JOLLOP_RESOURCE_DIR});
  GameSceneSetup setup;
  setup.parts = progress::BoardPopupParts();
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

namespace jollop::board {
namespace {

// Plays a level on the scene with the greedy bot until it ends; returns the popup that the
// end of the level opened.
std::string PlayToTheEnd(engine::HeadlessHost& h, int level, std::uint64_t seed) {
  SelectedGameSetup() = SceneFor(level, seed);
  RegisterGameScene(h.host());
  h.host().LoadScene("GameScene");
  h.StepSeconds(2.6);
  GameScene* scene = GameScene::Instance();
  GreedyBot bot(seed);
  for (int move = 0; move < 200 && !scene->model().gameFinished; ++move) {
    const int cell = bot.ChooseMove(scene->model());
    if (cell < 0) {
      h.StepSeconds(1);
      continue;
    }
    h.PressAt(scene->CellScreenPoint(cell));
    h.StepSeconds(1.0);
  }
  // The bonus, if any (a booster per move left, each set off), and the 0.75 s before the
  // popup; the deadline only catches a hang.
  const auto ended = [&] {
    return !scene->currentPopups.empty() && scene->currentPopups.back()->name() != "BoosterAwardPopup";
  };
  for (int wait = 0; wait < 240 && !ended(); ++wait) h.StepSeconds(0.5);
  return scene->currentPopups.empty() ? "" : scene->currentPopups.back()->name();
}

TEST_F(SceneReplayTest, WinOpensTheWinPopupWithStarsAndStoresProgress) {
  engine::HeadlessHost h({1080, 1920, JOLLOP_RESOURCE_DIR});
  EXPECT_EQ(PlayToTheEnd(h, 1, 3), "WinPopup");
  EXPECT_EQ(prefs.GetInt("next_level"), 2);
  EXPECT_GE(prefs.GetInt("level_stars_1"), 1);
  EXPECT_GT(prefs.GetInt("level_score_1"), 0);
  // The popup shows what was stored, once its score has counted up.
  h.StepSeconds(3);
  EXPECT_EQ(h.host().Find("GameCanvas/WinPopup/Panel/ScoreText")->GetComponent<engine::Text>()->text,
            std::to_string(prefs.GetInt("level_score_1")));
}

}  // namespace
}  // namespace jollop::board

namespace jollop::board {
namespace {

TEST_F(SceneReplayTest, LossOpensTheLosePopupAndReplayRebuildsTheBoard) {
  engine::HeadlessHost h({1080, 1920, JOLLOP_RESOURCE_DIR});
  prefs.SetInt("num_lives", 3);
  SelectedGameSetup() = SceneFor(1, 9, std::string(JOLLOP_TEST_DIR) + "/fixtures/one_move.json");
  RegisterGameScene(h.host());
  h.host().LoadScene("GameScene");
  h.StepSeconds(2.6);
  GameScene* scene = GameScene::Instance();
  ASSERT_TRUE(scene->model().gameStarted);
  GreedyBot bot(1);
  h.PressAt(scene->CellScreenPoint(bot.ChooseMove(scene->model())));
  h.StepSeconds(0.5);
  EXPECT_TRUE(scene->currentPopups.empty());  // the end test waits for the board to settle
  h.StepSeconds(1.0);
  ASSERT_EQ(scene->currentPopups.size(), 1u);
  EXPECT_EQ(scene->currentPopups.back()->name(), "LosePopup");
  EXPECT_TRUE(h.ClickPath("GameCanvas/LosePopup/Panel/ReplayButton"));
  h.StepSeconds(0.3);
  EXPECT_EQ(prefs.GetInt("num_lives"), 2);  // a replay after a loss costs a life
  EXPECT_FALSE(scene->model().gameStarted);  // rebuilt; the goals popup starts play again
  EXPECT_EQ(scene->model().gameState.score, 0);
  h.StepSeconds(2.6);
  EXPECT_TRUE(scene->model().gameStarted);
  EXPECT_EQ(scene->model().currentLimit, 1);
}

}  // namespace
}  // namespace jollop::board

namespace jollop::board {
namespace {

// A recorded run of the player model, pressed on the scene at the times the simulator
// pressed them, ends the same way: what `jollop-sim replay --from-run` relies on.
TEST_F(SceneReplayTest, ARecordedRunPlaysTheSameOnTheScene) {
  struct Case { int n; std::uint64_t seed; };
  // A move level with ice, a short timed level, and timed runs of some fifty taps that end
  // on the clock: each tap's frame counts on the scene's clock as on the simulator's.
  const Case cases[] = {{3, 21}, {8, 21}, {53, 6018027440424182936ULL}, {144, 15755400384260043844ULL}};
  for (const auto [n, seed] : cases) {
    SCOPED_TRACE("level " + std::to_string(n));
    const std::string file = std::string(JOLLOP_RESOURCE_DIR) + "/Levels/" + std::to_string(n) + ".json";
    const Level level = LoadJsonFile<Level>(file);
    const GameConfiguration cfg = LoadJsonFile<GameConfiguration>(config);
    SimulationOptions options;
    options.recordTaps = true;
    const GameResult game = PlayGame(level, cfg, seed, "player", options);
    prefs.DeleteAll();
    ASSERT_FALSE(game.taps.empty());
    SceneReplay r{level, cfg, JOLLOP_RESOURCE_DIR, seed, {}};
    r.parts = progress::BoardPopupParts();
    for (const PlayedTap& t : game.taps) {
      r.taps.emplace_back(t.cell % level.width, t.cell / level.width);
      r.tapTimes.push_back(t.time - BoardDriver::kGoalsPopupTime);
      r.armedBoosters.push_back(t.armedBooster);
    }
    r.endSeconds = game.seconds - BoardDriver::kGoalsPopupTime;
    const auto state = nlohmann::json::parse(ReplayOnScene(r));
    EXPECT_EQ(state["score"].get<int>(), game.score);
    EXPECT_EQ(state["won"].get<bool>(), game.won);
  }
}

}  // namespace
}  // namespace jollop::board
