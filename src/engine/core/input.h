#pragma once
// Input as the frame sees it: the primary pointer and the back key. A front-end (or the
// headless host) sets the state before each frame; per-frame flags clear after the frame.
#include "engine/core/math.h"

namespace jollop::engine {

class Input {
 public:
  // Screen position in pixels, origin at the lower-left corner.
  Vec2 pointerPosition() const { return position_; }
  bool pointerDown() const { return down_; }      // pressed this frame
  bool pointerUp() const { return up_; }          // released this frame
  bool pointerHeld() const { return held_; }
  bool backPressed() const { return back_; }      // back key pressed this frame
  // The back key pressed this frame, taken by the caller: whoever reads it later in the
  // frame sees no press. A full-screen overlay takes it in the update phase, so the screen
  // under it (which reads it in the late update) never sees it.
  bool TakeBack() { const bool pressed = back_; back_ = false; return pressed; }

  void PressPointer(Vec2 p) { position_ = p; down_ = true; held_ = true; }
  void MovePointer(Vec2 p) { position_ = p; }
  void ReleasePointer(Vec2 p) { position_ = p; up_ = true; held_ = false; }
  void PressBack() { back_ = true; }
  void EndFrame() { down_ = up_ = back_ = false; }

 private:
  Vec2 position_{};
  bool down_ = false, up_ = false, held_ = false, back_ = false;
};

}  // namespace jollop::engine
