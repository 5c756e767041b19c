#pragma once
// What the layers above the board add to its scene: the popups the rules open (goals, end of
// level, booster shop) and the balance bars on the HUD. The board scene knows them only
// through this interface; the game supplies the real ones (GameSceneSetup::parts). Without
// parts the scene opens each popup by its path with no set-up step. Each step gets the
// scene to open popups on and the board's controls to hand to them.
#include <memory>
#include <string_view>
#include <vector>

#include "board/rules/board_controls.h"
#include "board/rules/board_presenter.h"
#include "board/rules/board_types.h"

namespace jollop::engine {
class Node;
}
namespace jollop::progress {
class BaseScene;
}

namespace jollop::board {

class Goal;

class BoardSceneParts {
 public:
  virtual ~BoardSceneParts() = default;

  // Once per scene build, when the HUD ("GameCanvas/Hud") exists and before the popups can
  // open: the popup templates and the HUD's additions.
  virtual void Build(progress::BaseScene& scene, BoardControls& board, engine::Node& hud) = 0;

  // The popups, by resource path, each with its set-up step.
  virtual void OpenLevelGoalsPopup(progress::BaseScene& scene, BoardControls& board, std::string_view path,
                                   const std::vector<std::shared_ptr<const Goal>>& goals) = 0;
  virtual void OpenWinPopup(progress::BaseScene& scene, BoardControls& board, std::string_view path,
                            const WinPopupSetup& win) = 0;
  virtual void OpenDollarPopup(progress::BaseScene& scene, BoardControls& board, std::string_view path, float amount) = 0;
  virtual void OpenLosePopup(progress::BaseScene& scene, BoardControls& board, std::string_view path) = 0;
  virtual void OpenBuyBoostersPopup(progress::BaseScene& scene, BoardControls& board, std::string_view path,
                                    BoosterType type) = 0;
  // Any other popup over the board (pass level, settings, notices), by its path.
  virtual void OpenPopup(progress::BaseScene& scene, BoardControls& board, std::string_view path) = 0;
};

}  // namespace jollop::board
