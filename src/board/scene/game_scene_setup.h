#pragma once
// Builds the board scene ("GameScene"): camera, background, HUD canvas and the board
// controller, with the popups and HUD additions of the setup's parts.
#include "board/scene/game_scene.h"
#include "engine/core/host.h"

namespace jollop::board {

// The level the next board scene plays (the game manager's last selected level until the
// level map takes over).
GameSceneSetup& SelectedGameSetup();

void BuildGameScene(engine::Scene& scene, const GameSceneSetup& setup);
// Registers "GameScene" with the host; each load plays SelectedGameSetup(), with `parts`
// when given.
void RegisterGameScene(engine::Host& host, std::shared_ptr<BoardSceneParts> parts = nullptr);

}  // namespace jollop::board
