#pragma once
// The level screen as the player reaches it: the framework's start-up with the SDK
// stand-ins (ads fill and videos complete), the level map (whose loader makes the game
// manager), then the board scene on a small level of the test's own, played through the
// real touch routing on the headless host.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/scene/game_scene.h"
#include "board/scene/game_scene_setup.h"
#include "board/level/level.h"
#include "board/level/level_format.h"
#include "data/tables/game_data.h"
#include "engine/headless_host.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/scenes/game_screens.h"
#include "services/services_world.h"

namespace jollop::testing {

// A level of one colour refilled with the same colour: every tap clears the whole board.
inline board::Level OneColourLevel(int width, int height, int limit, std::vector<std::shared_ptr<const board::Goal>> goals,
                                   board::LimitType limitType = board::LimitType::Moves) {
  board::Level level;
  level.id = 3;
  level.width = width;
  level.height = height;
  for (int i = 0; i < width * height; ++i) {
    board::BlockTile tile;
    tile.type = board::BlockType::Block1;
    level.tiles.push_back(board::LevelTileEntry(tile));
  }
  level.limitType = limitType;
  level.limit = limit;
  level.availableColors = {board::ColorBlockType::ColorBlock1};
  level.score1 = 100;
  level.score2 = 200;
  level.score3 = 300;
  for (int b = 0; b < board::kNumBoosterTypes; ++b) level.availableBoosters.Set(static_cast<board::BoosterType>(b), true);
  level.goals = std::move(goals);
  return level;
}

inline std::shared_ptr<const board::Goal> ScoreGoal(int score) {
  auto g = std::make_shared<board::ReachScoreGoal>();
  g->score = score;
  return g;
}
inline std::shared_ptr<const board::Goal> CollectGoal(board::BlockType type, int amount) {
  auto g = std::make_shared<board::CollectBlockGoal>();
  g->blockType = type;
  g->amount = amount;
  return g;
}

class LevelScreenWorld : public ServicesWorld {
 protected:
  void TearDown() override {
    board::SelectedGameSetup() = board::GameSceneSetup{};
    ServicesWorld::TearDown();
  }

  // Start-up and the level map (once per test).
  void Boot(services::StandInOptions options = {}) {
    if (headless) return;
    Launch(std::move(options));
    h().StepSeconds(2);  // the ad network initialises and the videos load
    progress::RegisterGameScreens(h().host());
    h().host().LoadScene(progress::kLevelScene);
    h().StepFrames(3);
  }

  // The board of `level` with play started (after start-up, when not done yet).
  void OpenLevel(board::Level level) {
    Boot();
    ASSERT_NE(progress::PuzzleMatchManager::instance, nullptr);
    manager().set_lastSelectedLevel(level.id);
    board::GameSceneSetup setup;
    setup.seed = 7;
    setup.levelRecord = std::move(level);
    setup.configRecord = board::LoadJsonFile<board::GameConfiguration>(std::string(JOLLOP_RESOURCE_DIR) +
                                                                       "/game_configuration.json");
    board::SelectedGameSetup() = setup;
    h().host().LoadScene(progress::kGameScene);
    h().StepSeconds(2.8);  // the goals popup closes itself and play starts
    ASSERT_NE(board::GameScene::Instance(), nullptr);
    ASSERT_TRUE(scene().model().gameStarted);
  }

  board::GameScene& scene() { return *board::GameScene::Instance(); }
  progress::PuzzleMatchManager& manager() { return *progress::PuzzleMatchManager::instance; }
  data::Profile& profile() { return data::GameData::Instance().MainProfile(); }
  int Coins() { return profile().Coin(); }
  int Lives() { return prefs->GetInt("num_lives", -1); }
  std::string ActiveScene() { return h().host().activeScene().name(); }
  // The name of the top popup of the level screen ("" when none).
  std::string TopPopup() {
    if (!board::GameScene::Instance()) return "";
    engine::Node* top = scene().TopPopup();
    return top ? top->name() : "";
  }
  engine::Node* Find(const std::string& path) { return h().host().Find(path); }
  engine::Text* TextAt(const std::string& path) {
    engine::Node* n = Find(path);
    return n ? n->GetComponent<engine::Text>() : nullptr;
  }

  // Taps the first cell (a one-colour board clears at once) and lets the end of the level
  // run to its popup.
  void TapAndSettle(double seconds = 1.8) {
    h().PressAt(scene().CellScreenPoint(0));
    h().StepSeconds(seconds);
  }
  // Presses a button of a popup and lets its press run (0.1 s).
  bool Press(const std::string& path) {
    if (!h().ClickPath(path)) return false;
    h().StepSeconds(0.15);
    return true;
  }
  // Presses a video button and lets the stand-in video run to its end.
  bool Watch(const std::string& path) {
    if (!h().ClickPath(path)) return false;
    h().StepSeconds(17);
    return true;
  }
  // Runs frames until `done` holds or `seconds` of game time have passed; true when it
  // holds. The limit only catches a screen that never gets there.
  bool StepUntil(const std::function<bool()>& done, double seconds = 20) {
    for (double t = 0; !done() && t < seconds; t += engine::HeadlessHost::kFrameSeconds) h().StepFrame();
    return done();
  }
  // The player closes the advert on screen, if any.
  void CloseAd() {
    if (standIns().ads()->IsShowing()) standIns().ads()->EndShowing(true);
    h().StepFrame();
  }
  bool InterstitialShowing() { return standIns().ads()->IsShowing() && !standIns().ads()->ShowingRewarded(); }
  int ScoreForOneCoin() { return data::GameData::Instance().GlobalConsts().scoreForOneCoin; }
};

}  // namespace jollop::testing
