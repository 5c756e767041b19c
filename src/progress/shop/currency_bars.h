#pragma once
// The coin and dollar balances of a screen. Rewards are not added silently: a burst of
// coins (or dollars) flies from the middle of the screen into the bar's icon and the
// balance is credited when the burst arrives. The plus buttons lead to the cash-out popup.
#include <functional>
#include <string_view>
#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/ui.h"

namespace jollop::board { class BoardControls; }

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

  // Credits the coins at once (a reward is stored before it is shown), plays the burst, and
  // 1 s after it started shows them in the amount; then `finishHandler`. `prepaidShown`
  // coins credited earlier through Prepay land with the same burst.
  void AddCoins(int coinsCount, std::function<void()> finishHandler = {}, int prepaidShown = 0);
  // Credits coins now that a later burst shows (AddCoins with `prepaidShown`): the amount
  // keeps showing the balance without them until then. With an `offerId` the coins pay that
  // offer, once (CoinsSystem::BuyCoinsOnce).
  void Prepay(int coinsCount, std::string_view offerId = {});
  void OnMoreButtonPressed();

  // A bar node "BuyCoinsBar" under `parent` (icon "Icon/Icon", amount, plus button).
  static BuyCoinsBar& Create(engine::Node& parent, BaseScene* scene);

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  engine::Routine Burst(int landing, std::function<void()> finishHandler);
  void ShowAmount();
  int unshown_ = 0;  // credited coins whose burst has not landed yet
};

class BuyDollarsBar : public engine::Component {
 public:
  static BuyDollarsBar* instance;

  BaseScene* scene = nullptr;
  // The board under the bar (the level screen's): the win popup follows the burst.
  board::BoardControls* board = nullptr;
  engine::Text* numDollarsText = nullptr;
  engine::Node* moreButton = nullptr;
  engine::Node* dollarTemplate = nullptr;

  void AddDollars(float dollarCount);
  // Credits the dollars at once, then the burst; the amount shows them when it lands, and
  // then (on the level screen) the win popup opens. With an `offerId` the dollars pay that
  // offer, once (DollarsSystem::BuyDollarsOnce).
  void FlyDollar(float dollarsCount, std::string_view offerId = {});
  void OnMoreButtonPressed();

  static BuyDollarsBar& Create(engine::Node& parent, BaseScene* scene);

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  engine::Routine Burst(float dollarsCount);
  void ShowAmount();
  float unshown_ = 0;  // credited dollars whose burst has not landed yet
};

}  // namespace jollop::progress
