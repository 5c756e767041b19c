// The level screen mid-level (HUD and booster bar) and the popups of the level screen: the
// goals, the end-of-level popups and notices, the booster shop and the leave question.
#include <functional>

#include "app/gallery/gallery.h"
#include "board/scene/game_scene.h"
#include "engine/render/renderer.h"
#include "engine/core/node.h"
#include "screens/base_scene.h"
#include "progress/end_level/reward_popups.h"
#include "progress/game/puzzle_match_manager.h"
#include "progress/scenes/game_screens.h"

namespace jollop::app {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Game time before the picture, not drawn (only the picture's own frames are).
void Run(engine::Host& host, double seconds) {
  engine::Renderer* renderer = host.renderer;
  host.renderer = nullptr;
  for (int f = 0; f < static_cast<int>(seconds * 60); ++f) host.Frame(kFrame);
  host.renderer = renderer;
}

// From the level map into level `level` (as the start popup's play button does), then waits
// for the goals popup to start play and makes a few moves on the board.
board::GameScene* Playing(engine::Host& host, int level, int moves) {
  if (progress::PuzzleMatchManager* m = progress::PuzzleMatchManager::instance) m->set_lastSelectedLevel(level);
  host.LoadScene(progress::kGameScene);
  Run(host, 2.8);
  board::GameScene* scene = board::GameScene::Instance();
  if (!scene || !scene->loaded()) return nullptr;
  for (int m = 0, cell = 0; m < moves && cell < scene->model().CellCount(); ++cell) {
    const int before = scene->model().currentLimit;
    scene->flow().PressCell(cell);
    Run(host, 0.05);
    if (scene->model().currentLimit != before) {
      ++m;
      Run(host, 1.2);
    }
  }
  return scene;
}

// A player with a stock of some boosters (the others show their "more" sign).
void WithBoosters(platform::Preferences& prefs) {
  TypicalPlayer(prefs);
  prefs.SetInt("num_boosters_0", 2);
  prefs.SetInt("num_boosters_2", 1);
}

GalleryEntry OverBoard(const char* name, std::function<void(board::GameScene&)> open, int moves = 3, int level = 6,
                       bool everyLanguage = false) {
  return {name, progress::kLevelScene, WithBoosters,
          [open = std::move(open), moves, level](engine::Host& host) {
            if (board::GameScene* s = Playing(host, level, moves)) open(*s);
          },
          1.0, everyLanguage};
}

const GalleryEntry::Registration kHud{OverBoard("GameScene", [](board::GameScene&) {}, 4, 6, true)};
const GalleryEntry::Registration kGoals{{"Popups/LevelGoalsPopup", progress::kLevelScene, WithBoosters,
                                         [](engine::Host& host) {
                                           if (auto* m = progress::PuzzleMatchManager::instance) m->set_lastSelectedLevel(6);
                                           host.LoadScene(progress::kGameScene);
                                         },
                                         1.0, false}};
const GalleryEntry::Registration kWin{OverBoard("Popups/WinPopup", [](board::GameScene& s) {
  const int level = s.model().level.id;
  s.OpenWinPopup("Popups/WinPopup", {2, level, 2480, 24, level, false});
}, 3, 6, true)};
const GalleryEntry::Registration kLose{OverBoard("Popups/LosePopup", [](board::GameScene& s) { s.OpenLosePopup("Popups/LosePopup"); })};
const GalleryEntry::Registration kLoseTime{OverBoard("Popups/LosePopup-TimeLevel",
                                                     [](board::GameScene& s) { s.OpenLosePopup("Popups/LosePopup"); }, 1, 8)};
const GalleryEntry::Registration kDollar{OverBoard("Popups/DollarPopup", [](board::GameScene& s) {
  s.OpenDollarPopup("Popups/DollarPopup", 10.0f);
})};
const GalleryEntry::Registration kPass{OverBoard("Popups/PassLevelPopup", [](board::GameScene& s) { s.OpenPopup("Popups/PassLevelPopup"); })};
const GalleryEntry::Registration kAward{OverBoard("Popups/BoosterAwardPopup", [](board::GameScene& s) {
  s.OpenPopup("Popups/BoosterAwardPopup");
})};
const GalleryEntry::Registration kRegen{OverBoard("Popups/RegenLevelPopup", [](board::GameScene& s) {
  s.OpenPopup("Popups/RegenLevelPopup");
})};
const GalleryEntry::Registration kShop{OverBoard("Popups/BuyBoostersPopup", [](board::GameScene& s) {
  s.OpenBuyBoostersPopup("Popups/BuyBoostersPopup", board::BoosterType::Dynamite);
}, 3, 6, true)};
const GalleryEntry::Registration kExit{OverBoard("Popups/ExitGamePopup", [](board::GameScene& s) { s.OpenPopup("Popups/ExitGamePopup"); })};
const GalleryEntry::Registration kCoin{{"Popups/CoinPopup", "LevelScene", TypicalPlayer,
                                        [](engine::Host& host) {
                                          engine::Node* n = host.Find("LevelScene");
                                          if (auto* scene = n ? n->GetComponent<progress::BaseScene>() : nullptr)
                                            scene->OpenPopup<progress::CoinPopup>("Popups/CoinPopup",
                                                                                  [](progress::CoinPopup& p) { p.SetCoinCount(50); });
                                        },
                                        1.0, false}};

}  // namespace
}  // namespace jollop::app
