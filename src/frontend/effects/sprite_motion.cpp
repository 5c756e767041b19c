#include "frontend/effects/sprite_motion.h"

#include <algorithm>
#include <cmath>

namespace jollop::frontend::effects {
namespace {
constexpr float kPi = 3.14159265358979f;
}

SpriteMotion MotionFor(std::string_view state, float t, engine::Vec2 size) {
  SpriteMotion m;
  if (t < 0) t = 0;
  if (state == "NoMatches") {
    // A side-to-side shake, six swings in 0.4 s, dying out.
    constexpr float kLength = 0.4f;
    if (t < kLength) {
      const float fade = 1 - t / kLength;
      const float swing = std::sin(t * 2 * kPi * 7.5f) * fade;
      m.offset.x = swing * size.x * 0.09f;
      m.rotation = swing * 6;
    }
  } else if (state == "SuggestedMatch") {
    // A steady breathing pulse for as long as the hint stands.
    const float s = 0.5f - 0.5f * std::cos(t * 2 * kPi * 1.25f);
    m.scale = {1 + 0.1f * s, 1 + 0.1f * s};
    m.brightness = 1 + 0.25f * s;
  } else if (state == "Reset") {
    // A quick pop: up by a fifth and back in 0.25 s.
    constexpr float kLength = 0.25f;
    if (t < kLength) {
      const float s = std::sin(kPi * t / kLength);
      m.scale = {1 + 0.2f * s, 1 + 0.2f * s};
    }
  } else if (state == "Falling") {
    // A landing squash: flatter and wider, its foot kept on the cell's floor, then a small
    // rebound.
    constexpr float kLength = 0.3f;
    if (t < kLength) {
      const float u = t / kLength;
      const float s = std::sin(kPi * u) * (1 - 0.5f * u);
      const float sy = 1 - 0.22f * s, sx = 1 + 0.14f * s;
      m.scale = {sx, sy};
      m.offset.y = -(1 - sy) * size.y / 2;
    }
  }
  return m;
}

}  // namespace jollop::frontend::effects
