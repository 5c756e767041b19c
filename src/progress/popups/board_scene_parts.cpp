#include "progress/popups/board_scene_parts.h"

#include <string>

#include "board/hud/game_ui.h"
#include "board/scene/game_scene.h"
#include "engine/core/host.h"
#include "engine/core/node.h"
#include "progress/end_level/end_game_popup.h"
#include "progress/end_level/lose_popup.h"
#include "progress/end_level/reward_popups.h"
#include "progress/popups/board_popups.h"
#include "progress/popups/level_goals_popup.h"
#include "progress/shop/buy_boosters_popup.h"
#include "progress/shop/currency_bars.h"

namespace jollop::progress {
namespace {

class GameBoardParts : public board::BoardSceneParts {
 public:
  void Build(board::GameScene& game, engine::Node& hud) override {
    RegisterBoardPopups(engine::Host::Current().resources());
    // The coin and dollar balances in the upper corners: rewards fly into them.
    BuyCoinsBar& coins = BuyCoinsBar::Create(hud, &game);
    coins.node().rect().anchorMin = coins.node().rect().anchorMax = {0, 1};
    coins.node().rect().anchoredPosition = {180, -45};
    coins.node().set_localScale({0.8f, 0.8f, 1});
    BuyDollarsBar& dollars = BuyDollarsBar::Create(hud, &game);
    dollars.node().rect().anchorMin = dollars.node().rect().anchorMax = {1, 1};
    dollars.node().rect().anchoredPosition = {-180, -45};
    dollars.node().set_localScale({0.8f, 0.8f, 1});
  }

  void OpenLevelGoalsPopup(board::GameScene& game, std::string_view path,
                           const std::vector<std::shared_ptr<const board::Goal>>& goals) override {
    game.BaseScene::OpenPopup<LevelGoalsPopup>(std::string(path), [goals](LevelGoalsPopup& p) { p.SetGoals(goals); });
  }

  void OpenWinPopup(board::GameScene& game, std::string_view path, const board::WinPopupSetup& win) override {
    game.BaseScene::OpenPopup<WinPopup>(std::string(path), [win](WinPopup& p) { p.Setup(win); });
  }

  void OpenDollarPopup(board::GameScene& game, std::string_view path, float amount) override {
    game.BaseScene::OpenPopup<DollarPopup>(std::string(path), [amount](DollarPopup& p) { p.SetDollarCount(amount); });
  }

  void OpenLosePopup(board::GameScene& game, std::string_view path) override {
    board::GameScene* scene = &game;
    game.BaseScene::OpenPopup<LosePopup>(std::string(path), [scene](LosePopup& p) { p.SetGameScene(scene); });
  }

  void OpenBuyBoostersPopup(board::GameScene& game, std::string_view path, board::BoosterType type) override {
    board::BuyBoosterButton* button = game.gameUi ? game.gameUi->BoosterButton(type) : nullptr;
    game.BaseScene::OpenPopup<BuyBoostersPopup>(std::string(path), [button](BuyBoostersPopup& p) {
      if (button) p.SetBooster(*button);
    });
  }
};

}  // namespace

std::shared_ptr<board::BoardSceneParts> BoardPopupParts() {
  static const std::shared_ptr<board::BoardSceneParts> parts = std::make_shared<GameBoardParts>();
  return parts;
}

}  // namespace jollop::progress
