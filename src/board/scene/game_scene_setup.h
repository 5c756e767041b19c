#pragma once
// Builds the board scene ("GameScene"): camera, background, HUD canvas, the board controller
// and the templates of its popups.
#include "board/scene/game_scene.h"
#include "engine/core/host.h"

namespace jollop::board {

// The level the next board scene plays (the game manager's last selected level until the
// level map takes over).
GameSceneSetup& SelectedGameSetup();

void BuildGameScene(engine::Scene& scene, const GameSceneSetup& setup);
// Registers "GameScene" with the host; each load plays SelectedGameSetup().
void RegisterGameScene(engine::Host& host);

}  // namespace jollop::board
