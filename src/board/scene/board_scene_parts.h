#pragma once
// What the layers above the board add to its scene: the popups the rules open (goals, end of
// level, booster shop) and the balance bars on the HUD. The board scene knows them only
// through this interface; the game supplies the real ones (GameSceneSetup::parts). Without
// parts the scene opens each popup by its path with no set-up step.
#include <memory>
#include <string_view>
#include <vector>

#include "board/rules/board_presenter.h"
#include "board/rules/board_types.h"

namespace jollop::engine {
class Node;
}

namespace jollop::board {

class GameScene;
class Goal;

class BoardSceneParts {
 public:
  virtual ~BoardSceneParts() = default;

  // Once per scene build, when the HUD ("GameCanvas/Hud") exists and before the popups can
  // open: the popup templates and the HUD's additions.
  virtual void Build(GameScene& scene, engine::Node& hud) = 0;

  // The popups, by resource path, each with its set-up step.
  virtual void OpenLevelGoalsPopup(GameScene& scene, std::string_view path,
                                   const std::vector<std::shared_ptr<const Goal>>& goals) = 0;
  virtual void OpenWinPopup(GameScene& scene, std::string_view path, const WinPopupSetup& win) = 0;
  virtual void OpenDollarPopup(GameScene& scene, std::string_view path, float amount) = 0;
  virtual void OpenLosePopup(GameScene& scene, std::string_view path) = 0;
  virtual void OpenBuyBoostersPopup(GameScene& scene, std::string_view path, BoosterType type) = 0;
};

}  // namespace jollop::board
