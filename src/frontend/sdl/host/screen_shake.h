#pragma once
// The desktop's stand-in for the phone's vibration: a short shake of the whole picture. It
// wraps the renderer that draws, moving every item of a frame by the same small offset,
// which dies away over a few tenths of a second.
#include "engine/render/renderer.h"

namespace jollop::frontend {

class ScreenShake final : public engine::Renderer {
 public:
  static constexpr float kSeconds = 0.3f;
  static constexpr float kFrameSeconds = 1.0f / 60.0f;

  explicit ScreenShake(engine::Renderer& inner) : inner_(inner) {}

  // Starts a shake of at most `pixels` (screen pixels); a stronger one replaces a weaker.
  void Kick(float pixels);
  bool shaking() const { return left_ > 0; }
  // The offset of the next frame (screen pixels, y up) and the step to the frame after.
  engine::Vec2 NextOffset();

  void Render(const engine::DrawList& list) override;
  // Nothing to shake: what is made ahead is the inner renderer's.
  void Prepare(const engine::DrawList& list) override { inner_.Prepare(list); }

 private:
  engine::Renderer& inner_;
  float strength_ = 0;
  float left_ = 0;
  int step_ = 0;
};

}  // namespace jollop::frontend
