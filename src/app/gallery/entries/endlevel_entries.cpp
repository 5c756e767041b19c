// The level screen mid-level (HUD and booster bar) and the popups of the level screen: the
// goals, the end-of-level popups and notices, the booster shop and the leave question.
#include <functional>

#include "app/gallery/gallery.h"
#include "data/localisation/lt_localization.h"
#include "board/scene/game_scene.h"
#include "engine/render/renderer.h"
#include "engine/anim/tween.h"
#include "engine/core/host.h"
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

GalleryEntry OverBoard(const char* name, std::function<void(board::GameScene&)> open, int moves = 3, int level = 6) {
  return {name, progress::kLevelScene, WithBoosters,
          [open = std::move(open), moves, level](engine::Host& host) {
            if (board::GameScene* s = Playing(host, level, moves)) open(*s);
          },
          1.0};
}

const GalleryEntry::Registration kHud{OverBoard("GameScene", [](board::GameScene&) {}, 4, 6)};
// A booster armed: the hint over the HUD.
const GalleryEntry::Registration kArmed{OverBoard("GameScene.BoosterArmed", [](board::GameScene& s) {
  s.flow().EnableBoosterMode(board::BoosterType::Dynamite);
}, 4, 6)};
// Level 1 for a new player: the hand over a group and what to do.
const GalleryEntry::Registration kGuide{[] {
  GalleryEntry e = OverBoard("GameScene.FirstLevelGuide", [](board::GameScene&) {}, 0, 1);
  e.prepare = [](platform::Preferences& prefs) {
    WithBoosters(prefs);
    prefs.DeleteKey(board::GameScene::kFirstGroupGuideKey);
  };
  return e;
}()};
// The first level with a booster in stock: the hand at the booster and how to use it.
const GalleryEntry::Registration kBoosterGuide{[] {
  GalleryEntry e = OverBoard("GameScene.FirstBoosterGuide", [](board::GameScene&) {}, 0, 6);
  e.prepare = [](platform::Preferences& prefs) {
    WithBoosters(prefs);
    prefs.DeleteKey(board::GameScene::kFirstBoosterGuideKey);
  };
  return e;
}()};
// A big group cleared: the word of praise over the board, at its full size.
const GalleryEntry::Registration kPraise{[] {
  GalleryEntry e = OverBoard("GameScene.Praise", [](board::GameScene& s) { s.PraiseGroup(board::GameScene::kAmazingGroup); }, 4, 6);
  e.settleSeconds = 0.5;
  return e;
}()};
const GalleryEntry::Registration kGoals{{"Popups/LevelGoalsPopup", progress::kLevelScene, WithBoosters,
                                         [](engine::Host& host) {
                                           if (auto* m = progress::PuzzleMatchManager::instance) m->set_lastSelectedLevel(6);
                                           host.LoadScene(progress::kGameScene);
                                         },
                                         1.0}};
const GalleryEntry::Registration kWin{[] {
  GalleryEntry e = OverBoard("Popups/WinPopup", [](board::GameScene& s) {
    const int level = s.model().level.id;
    s.OpenWinPopup("Popups/WinPopup", {2, level, 2480, 24, level, false});
  });
  e.settleSeconds = 2.0;  // the stars are in and the score has counted up
  return e;
}()};
// The celebration under way: the second star popping in, the score still counting.
const GalleryEntry::Registration kWinCelebrating{[] {
  GalleryEntry e = OverBoard("Popups/WinPopup.Celebrating", [](board::GameScene& s) {
    const int level = s.model().level.id;
    s.OpenWinPopup("Popups/WinPopup", {3, level, 3120, 31, level, false});
  });
  e.settleSeconds = 0.75;
  return e;
}()};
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
})};
const GalleryEntry::Registration kExit{OverBoard("Popups/ExitGamePopup", [](board::GameScene& s) { s.OpenPopup("Popups/ExitGamePopup"); })};
const GalleryEntry::Registration kCoin{{"Popups/CoinPopup", "LevelScene", TypicalPlayer,
                                        [](engine::Host& host) {
                                          engine::Node* n = host.Find("LevelScene");
                                          if (auto* scene = n ? n->GetComponent<progress::BaseScene>() : nullptr)
                                            scene->OpenPopup<progress::CoinPopup>("Popups/CoinPopup",
                                                                                  [](progress::CoinPopup& p) { p.SetCoinCount(50); });
                                        },
                                        1.0}};

// A video button waiting for its video: its loading line in the caption's place.
const GalleryEntry::Registration kCoinLoading{{"Popups/CoinPopup.AdsLoading", "LevelScene", TypicalPlayer,
                                               [](engine::Host& host) {
                                                 engine::Node* n = host.Find("LevelScene");
                                                 auto* scene = n ? n->GetComponent<progress::BaseScene>() : nullptr;
                                                 if (!scene) return;
                                                 scene->OpenPopup<progress::CoinPopup>("Popups/CoinPopup", [](progress::CoinPopup& p) {
                                                   p.SetCoinCount(50);
                                                   // Once the button has set itself up (it starts with no line).
                                                   engine::Host::Current().tweens().Float(0, 1, 0.2f, [](float) {})
                                                       ->SetTarget(&p.node())
                                                       .OnComplete([&p] {
                                                     engine::Node* button = p.node().Find("Panel/AdsButton");
                                                     engine::Node* notice = button ? button->Find("notice") : nullptr;
                                                     engine::Node* label = button ? button->Find("Label") : nullptr;
                                                     if (!notice || !label) return;
                                                     notice->GetComponent<engine::Text>()->text =
                                                         data::LTLocalization::GetText(data::text_key::kAdsLoading, {"3"});
                                                     notice->SetActive(true);
                                                     label->SetActive(false);
                                                   });
                                                 });
                                               },
                                               1.0}};

}  // namespace
}  // namespace jollop::app
