/*
 * Each rendered frame takes one step of a fading wobble and adds it to a copy of the draw list, so
 * a shake lasts a number of frames, not a measured time.
 */
#include "frontend/sdl/host/screen_shake.h"

#include <cmath>

namespace jollop::frontend {

void ScreenShake::Kick(float pixels) {
  // Compared with what the running shake has left: at 10 pixels with 0.15 s to go, a kick of 4 is
  // ignored and one of 6 starts afresh.
  if (shaking() && pixels < strength_ * (left_ / kSeconds)) return;
  strength_ = pixels;
  left_ = kSeconds;
  step_ = 0;
}

engine::Vec2 ScreenShake::NextOffset() {
  if (!shaking()) return {0, 0};
  const float fade = left_ / kSeconds;
  // Alternating sides on both axes at different rates, so the picture rattles.
  const float x = std::sin(static_cast<float>(step_) * 2.3f) * strength_ * fade;
  const float y = std::cos(static_cast<float>(step_) * 3.1f) * strength_ * fade * 0.6f;
  ++step_;
  left_ -= kFrameSeconds;
  return {x, y};
}

void ScreenShake::Render(const engine::DrawList& list) {
  if (!shaking()) {
    inner_.Render(list);
    return;
  }
  const engine::Vec2 offset = NextOffset();
  engine::DrawList moved = list;
  for (engine::DrawItem& item : moved.items) {
    item.center.x += offset.x;
    item.center.y += offset.y;
    if (item.clipped) {
      item.clipRect.x += offset.x;
      item.clipRect.y += offset.y;
    }
  }
  inner_.Render(moved);
}

}  // namespace jollop::frontend
