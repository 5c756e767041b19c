#pragma once
// What the page's test hook (window.jollopTest.state()) reports about the running game, as a
// JSON object: the active scene, whether a board is ready for a tap, its score, the canvas
// point of the largest group of blocks and of a booster (canvas pixels from the upper-left;
// "boosterKind" names that booster, "HorizontalBomb" say),
// the save files with their contents, and whether every save-file change has reached
// browser storage, and the outcomes of the requests the hook sent through the game's web
// client. The browser test reads it; a player never sees it.
#include <string>

#include "engine/core/host.h"
#include "platform/web.h"

namespace jollop::frontend::web {

std::string ProbeState(engine::Host& host, long frames);

// Restarts the board's idle count, so no hint shows while the test hook holds hints (a
// hint's highlight moves until the next tap, and the browser test wants a still board).
void HoldHint();

// Keeps the outcome of a request the test hook sent, for the probe's "requests" list.
void RecordRequestOutcome(const std::string& url, const platform::WebResponse& response);

}  // namespace jollop::frontend::web
