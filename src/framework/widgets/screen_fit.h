#pragma once
// The screen-shape adapters: a background that covers the screen, an object scaled by the
// screen's aspect, the UI scaling match chosen by the aspect, and a bar moved away from a
// screen notch.
#include "engine/core/component.h"
#include "engine/core/node.h"

namespace jollop::framework {

// Scales its object so that it covers the screen, from the reference resolution of the UI
// root's scaling settings above it.
class BgScaler : public engine::CloneableComponent<BgScaler> {
 protected:
  void OnStart() override;
};

// Scale by screen shape: `thin` below an aspect (width / height) of 0.5, `fat` above 0.7,
// `middle` between.
class AutoScaler : public engine::CloneableComponent<AutoScaler> {
 public:
  float thin = 1, middle = 1, fat = 1;
  static float ScaleFor(float aspect, float thin, float middle, float fat);

 protected:
  void OnStart() override;
};

// On a UI root: its width-or-height match becomes `thin` on screens narrower than the
// reference aspect, `fat` on wider ones and `middle` on equal ones.
class ScreenAdaptation : public engine::CloneableComponent<ScreenAdaptation> {
 public:
  float thin = 1, middle = 1, fat = 0;

 protected:
  void OnCreate() override;
};

// Moves `top` away from a notch: -100 on its anchored y when `isUp`, else +60, only on a
// notched screen.
class ScreenAutoAdaptation : public engine::CloneableComponent<ScreenAutoAdaptation> {
 public:
  engine::Node* top = nullptr;
  bool isUp = false;
  // Whether the device's screen has a notch; the desktop's has none.
  static bool& hasNotch();

 protected:
  void OnStart() override;
};

}  // namespace jollop::framework
