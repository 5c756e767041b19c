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
  scaler->matchWidthOrHeight = PuzzleMatchManager::instance->gameConfig.GetCanvasScalingMatch(w, h);
  if (auto* canvas = node().GetComponent<engine::Canvas>()) canvas->Fit(w, h);
}

}  // namespace jollop::progress
