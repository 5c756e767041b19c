#pragma once
// The coin and dollar balances of a screen. Rewards are not added silently: a burst of
// coins (or dollars) flies from the middle of the screen into the bar's icon and the
// balance is credited when the burst arrives. The plus buttons lead to the cash-out popup.
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/ui.h"

namespace jollop::progress {

class BaseScene;
class AnimatedButton;

// "n0": the whole number with thousands separators (12,345).
std::string FormatThousands(int value);

class BuyCoinsBar : public engine::Component {
 public:
  static constexpr int kBurstCount = 25;
  static constexpr float kStartRadius = 3;
  static constexpr float kWaitTime = 0.3f;
  static constexpr float kFlyTime = 1.0f;
  static constexpr float kMaskAlpha = 0.5f;

  // The bar of the current screen (null when none).
  static BuyCoinsBar* instance;

  BaseScene* scene = nullptr;
  engine::Text* numCoinsText = nullptr;
  engine::Node* moreButton = nullptr;
  engine::Node* coinTemplate = nullptr;

  // Plays the burst and, 1 s after it started, credits the coins; then `finishHandler`.
  void AddCoins(int coinsCount, std::function<void()> finishHandler = {});
  void OnMoreButtonPressed();

  // A bar node "BuyCoinsBar" under `parent` (icon "Icon/Icon", amount, plus button).
  static BuyCoinsBar& Create(engine::Node& parent, BaseScene* scene);

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  engine::Routine Burst(int coinsCount, std::function<void()> finishHandler);
};

class BuyDollarsBar : public engine::Component {
 public:
  static BuyDollarsBar* instance;

  BaseScene* scene = nullptr;
  engine::Text* numDollarsText = nullptr;
  engine::Node* moreButton = nullptr;
  engine::Node* dollarTemplate = nullptr;

  void AddDollars(float dollarCount);
  // The burst, then the credit, then (on the level screen) the win popup.
  void FlyDollar(float dollarsCount);
  void OnMoreButtonPressed();

  static BuyDollarsBar& Create(engine::Node& parent, BaseScene* scene);

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  engine::Routine Burst(float dollarsCount);
};

}  // namespace jollop::progress
