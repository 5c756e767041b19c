/*
 * Connects the board scene to the popups and balance bars of the game around it. Build registers
 * the templates and puts the bars on the HUD; after that each Open call goes through
 * OpenOverBoard, which hands the board's controls to the new popup and then runs that popup's own
 * set-up. The object keeps no state, so a single instance serves all scenes.
 */
#include "progress/popups/board_scene_parts.h"

#include <functional>
#include <string>

#include "engine/core/host.h"
#include "engine/core/node.h"
#include "progress/end_level/end_game_popup.h"
#include "progress/end_level/lose_popup.h"
#include "progress/end_level/reward_popups.h"
#include "progress/popups/board_popups.h"
#include "progress/popups/level_goals_popup.h"
#include "progress/shop/buy_boosters_popup.h"
#include "progress/shop/currency_bars.h"
#include "screens/base_scene.h"
#include "screens/popup.h"

namespace jollop::progress {
namespace {

// Opens `path` over the board: a popup that acts on the board gets its controls, then the
// set-up step of its type, before it starts.
template <typename T = Popup>
void OpenOverBoard(BaseScene& scene, board::BoardControls& board, std::string_view path,
                   std::function<void(T&)> setUp = {}) {
  // A plain pointer is copied into the callback and then into the popup, so the board has to
  // outlive the popups opened over it.
  board::BoardControls* controls = &board;
  scene.OpenPopupByName(std::string(path), [controls, setUp](engine::Node& popup) {
    // Popups that don't derive from OverBoard are left alone here. The controls go in first so
    // that the set-up step can already use them.
    if (auto* over = popup.GetComponent<OverBoard>()) over->board = controls;
    // Without a set-up step the component lookup is skipped; a popup lacking the expected type is
    // opened without being set up.
    if (T* p = setUp ? popup.GetComponent<T>() : nullptr) setUp(*p);
  });
}

class GameBoardParts : public board::BoardSceneParts {
 public:
  void Build(BaseScene& scene, board::BoardControls& board, engine::Node& hud) override {
    // This runs for each scene built, and the check inside makes repeats harmless. It has to come
    // before any popup is opened by name.
    RegisterBoardPopups(engine::Host::Current().resources());
    // The coin and dollar balances in the upper corners: rewards fly into them.
    BuyCoinsBar& coins = BuyCoinsBar::Create(hud, &scene);
    // Equal anchors pin the bar to the corner as a point, so the position is an offset from it:
    // 180 to the right and 45 down.
    coins.node().rect().anchorMin = coins.node().rect().anchorMax = {0, 1};
    coins.node().rect().anchoredPosition = {180, -45};
    coins.node().set_localScale({0.8f, 0.8f, 1});
    BuyDollarsBar& dollars = BuyDollarsBar::Create(hud, &scene);
    dollars.board = &board;
    dollars.node().rect().anchorMin = dollars.node().rect().anchorMax = {1, 1};
    dollars.node().rect().anchoredPosition = {-180, -45};
    dollars.node().set_localScale({0.8f, 0.8f, 1});
  }

  void OpenLevelGoalsPopup(BaseScene& scene, board::BoardControls& board, std::string_view path,
                           const std::vector<std::shared_ptr<const board::Goal>>& goals) override {
    // The goals are captured by value, which keeps the shared goal objects alive until the set-up
    // has run, even if the caller's vector is gone.
    OpenOverBoard<LevelGoalsPopup>(scene, board, path, [goals](LevelGoalsPopup& p) { p.SetGoals(goals); });
  }

  void OpenWinPopup(BaseScene& scene, board::BoardControls& board, std::string_view path,
                    const board::WinPopupSetup& win) override {
    OpenOverBoard<WinPopup>(scene, board, path, [win](WinPopup& p) { p.Setup(win); });
  }

  void OpenDollarPopup(BaseScene& scene, board::BoardControls& board, std::string_view path, float amount) override {
    OpenOverBoard<DollarPopup>(scene, board, path, [amount](DollarPopup& p) { p.SetDollarCount(amount); });
  }

  void OpenLosePopup(BaseScene& scene, board::BoardControls& board, std::string_view path) override {
    OpenOverBoard<LosePopup>(scene, board, path, [](LosePopup& p) { p.ShowBoard(); });
  }

  void OpenBuyBoostersPopup(BaseScene& scene, board::BoardControls& board, std::string_view path,
                            board::BoosterType type) override {
    OpenOverBoard<BuyBoostersPopup>(scene, board, path, [type](BuyBoostersPopup& p) { p.SetBooster(type); });
  }

  void OpenPopup(BaseScene& scene, board::BoardControls& board, std::string_view path) override {
    OpenOverBoard(scene, board, path);
  }
};

}  // namespace

std::shared_ptr<board::BoardSceneParts> BoardPopupParts() {
  // Created on the first call and then shared by later ones.
  static const std::shared_ptr<board::BoardSceneParts> parts = std::make_shared<GameBoardParts>();
  return parts;
}

}  // namespace jollop::progress
