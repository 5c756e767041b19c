#pragma once
// What the page's test hook (window.jollopTest.state()) reports about the running game, as a
// JSON object: the active scene, whether a board is ready for a tap, its score, the canvas
// point of the largest group of blocks and of a booster (canvas pixels from the upper-left),
// the save files with their contents, and whether every save-file change has reached
// browser storage. The browser test reads it; a player never sees it.
#include <string>

#include "engine/host.h"

namespace jollop::frontend::web {

std::string ProbeState(engine::Host& host, long frames);

}  // namespace jollop::frontend::web
