#pragma once
// The popup base and the button every popup uses.
#include "engine/anim/animation.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/ui.h"

namespace jollop::progress {

class BaseScene;

class Popup : public engine::Component {
 public:
  BaseScene* parentScene = nullptr;
  engine::UIEvent<> onOpen;
  engine::UIEvent<> onClose;
  engine::Animator* animator = nullptr;

  static constexpr float kOpenSeconds = 0.25f;
  static constexpr float kOpenStartScale = 0.8f;
  static constexpr float kCloseSeconds = 0.25f;

  // Fires onClose, tells the parent scene, then removes itself: with an animator it plays
  // "Close", shrinks away and goes 0.5 s later; without one it goes at once. With an
  // animator, opening plays "Open" and grows the popup to its size.
  void Close();
  // The back key with this popup on top. Closing is the default; a popup whose plain close
  // would leave the player stuck (a finished board under it) takes its way forward instead.
  virtual void OnBackKey();
  bool closing() const { return closing_; }

 protected:
  void OnCreate() override;
  void OnStart() override;
  virtual void DestroyPopup();

 private:
  engine::Routine DestroyLater();
  bool closing_ = false;
};

class AnimatedButton : public engine::CloneableComponent<AnimatedButton, engine::PointerHandler> {
 public:
  bool interactable = true;
  engine::UIEvent<> onClick;
  engine::Animator* animator = nullptr;
  bool blockInput = false;

  void OnPointerUp(engine::Vec2, bool stillOver) override {
    if (stillOver) Press();
  }
  // A click: ignored while not interactable or within 0.5 s of the previous one; the
  // listeners run 0.1 s after the "Pressed" animation starts.
  void Press();

 protected:
  void OnCreate() override;

 private:
  engine::Routine PressSequence();
};

}  // namespace jollop::progress
