#include "progress/game/canvas_scaling.h"

#include "engine/core/host.h"
#include "engine/core/node.h"
#include "engine/ui.h"
#include "progress/game/puzzle_match_manager.h"

namespace jollop::progress {

void CanvasScalingAdjuster::OnCreate() {
  auto* scaler = node().GetComponent<engine::CanvasScaler>();
  if (!scaler || !PuzzleMatchManager::instance) return;
  const int w = host().screenWidth(), h = host().screenHeight();
  const board::GameConfiguration& config = PuzzleMatchManager::instance->gameConfig;
  scaler->matchWidthOrHeight = config.GetCanvasScalingMatch(w, h);
  // A screen wider than tall (a desktop window) with no setting of its own matches the
  // height: the screens are laid out for portrait and then fit from top to bottom.
  if (w > h) {
    bool own = false;
    for (const auto& o : config.resolutionOverrides) own = own || (o.width == w && o.height == h);
    if (!own) scaler->matchWidthOrHeight = 1;
  }
  if (auto* canvas = node().GetComponent<engine::Canvas>()) canvas->Fit(w, h);
}

}  // namespace jollop::progress
