#pragma once
// When the game asks for a store rating: a launch counter and a "may still ask" switch in
// the preferences store, read once per run. The home screen asks on every start; the
// prompt shows from the 15th launch, or once the dollar balance reaches 2.00, until the
// player has answered it.
#include "engine/core/component.h"

namespace jollop::progress {

class BaseScene;

class RateManager : public engine::Component {
 public:
  static constexpr const char* kBootTimesKey = "boot_times";
  static constexpr const char* kAllowRateKey = "allow_rate";
  static constexpr const char* kPopupPath = "Popups/RateUsPopup";
  // The framework root adds its services in this order; the rating manager comes last.
  static constexpr int kServiceOrder = 500;

  // The live manager, or null.
  static RateManager* Instance();
  // Adds a RateManager to the framework root among its start-up services; once made, it
  // answers the home screen's start. Later calls do nothing.
  static void RegisterService();

  int bootTimes = 0;
  int allowRate = 1;
  int rateBootTimes = 15;
  float rateDollarCount = 2.0f;

  bool AllowRate() const { return allowRate == 1; }
  // Stores the switch in `allowRate` and "allow_rate".
  void SetAllowRate(bool allow);
  // The switch through the live manager, or straight into the store when there is none.
  static void StoreAllowRate(bool allow);
  static bool StoredAllowRate();

  // Whether the prompt is due now (see the class comment).
  bool ShouldPrompt() const;
  // Opens the prompt on `home` when it is due; true when it did.
  bool PopRateView(BaseScene& home);

 protected:
  void OnCreate() override;
  void OnDestroy() override;
};

}  // namespace jollop::progress
