#pragma once
// Builds the game in a freshly made host: the front-end (window or screenshot run) creates
// the host with its renderer and audio attached, then calls SetUpGame once before the first
// frame. Everything the game shows and does starts from here.
#include "app/jollop/game_options.h"
#include "engine/host.h"

namespace jollop::app {

void SetUpGame(engine::Host& host, const GameOptions& options);

}  // namespace jollop::app
