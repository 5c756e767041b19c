#pragma once
// The meta-game's parts of the board scene: the goals, end-of-level and booster-shop popups
// with their set-up steps, and the coin and dollar bars on the HUD.
#include <memory>

#include "board/scene/board_scene_parts.h"

namespace jollop::progress {

// The parts every board scene of the game is built with (one object, shared).
std::shared_ptr<board::BoardSceneParts> BoardPopupParts();

}  // namespace jollop::progress
