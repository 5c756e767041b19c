#pragma once
// The UI scaling adjuster: placed on a screen's canvas, it sets the canvas scaler's match
// factor once, when the screen is created, from the game configuration (the default match,
// or the override for this exact screen size; a landscape screen without an override matches
// the height) and lays the canvas out again.
#include "engine/core/component.h"

namespace jollop::progress {

class CanvasScalingAdjuster : public engine::Component {
 protected:
  void OnCreate() override;
};

}  // namespace jollop::progress
