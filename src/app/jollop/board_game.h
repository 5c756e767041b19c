#pragma once
// The game as the player gets it: the first scene brings up the framework (tables, saves,
// server time, texts) and then opens the board of the chosen level.
#include "app/jollop/game_options.h"
#include "engine/host.h"

namespace jollop::app {

void SetUpBoardGame(engine::Host& host, const GameOptions& options);

}  // namespace jollop::app
