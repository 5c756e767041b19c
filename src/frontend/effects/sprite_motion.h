#pragma once
// How an animator state moves a sprite: the board's pieces shake when a tap finds no match,
// pulse while suggested as a hint, pop when the hint is reset and squash as they land.
// A pure function of state and time, so the same frame always looks the same.
#include <string_view>

#include "engine/core/math.h"

namespace jollop::frontend::effects {

struct SpriteMotion {
  engine::Vec2 offset{0, 0};  // pixels, y up
  engine::Vec2 scale{1, 1};
  float rotation = 0;         // degrees, counter-clockwise
  float brightness = 1;       // multiplies the tint's colour
};

// `size` is the sprite's drawn size in pixels (the motion scales with it).
SpriteMotion MotionFor(std::string_view state, float stateTime, engine::Vec2 size);

}  // namespace jollop::frontend::effects
