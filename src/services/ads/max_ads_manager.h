#pragma once
// Drives the three kinds of advertising through the ad-mediation SDK: the banner,
// interstitials at the game's places with remotely tuned percentages, and rewarded videos
// whose reward is paid through a callback. Owns the remote settings record. Load failures
// are retried after three seconds for ever; display failures and closes reload at once.
#include <functional>
#include <memory>
#include <string>

#include "services/ads/ads_position.h"
#include "services/ads/remote_data.h"
#include "services/plugin_manager_config.h"

namespace jollop::platform {
class AdMediation;
class RemoteSettings;
}  // namespace jollop::platform

namespace jollop::services {

class MaxAdsManager {
 public:
  // A whole number drawn uniformly from [min, max].
  using RandomSource = std::function<int(int min, int max)>;
  // Runs `call` after `seconds` of game time.
  using DelayedCall = std::function<void(double seconds, std::function<void()> call)>;

  struct Seams {
    platform::AdMediation* sdk = nullptr;  // null: the platform's current SDK
    platform::RemoteSettings* remoteSettings = nullptr;
    RandomSource random;  // empty: a generator seeded from the system
    DelayedCall later;    // empty: a timed routine on the framework root
  };

  static constexpr double kLoadRetrySeconds = 3.0;

  // The platform's SDKs, the system's randomness and the framework root's timed calls.
  static Seams DefaultSeams();

  explicit MaxAdsManager(PluginManagerConfig config, Seams seams = DefaultSeams());
  ~MaxAdsManager();
  MaxAdsManager(const MaxAdsManager&) = delete;
  MaxAdsManager& operator=(const MaxAdsManager&) = delete;

  void ShowBanner();
  void HideBanner();
  // Shows an interstitial when the position's draw allows it, else loads one for next time.
  void RequestInterstitial(AdsPosition position);
  void ShowInterstitial();
  void LoadInterstitial();
  bool IsRewardedAdsReady();
  // `completeCallback` becomes the pending reward (replacing any earlier one).
  void ShowRewardAds(std::function<void()> completeCallback);
  void LoadRewardedAd();
  void HandleRemoteSettings(bool wasUpdatedFromServer, bool settingsChanged, int serverResponse);

  const PluginManagerConfig& config() const { return config_; }
  bool sdkInitialized() const { return sdkInitialized_; }
  bool HasPendingReward() const { return static_cast<bool>(rewardVideoCallback); }

  std::string bannerAdUnitId, interstitialAdUnitId1, interstitialAdUnitId2, rewardedAdUnitId1, rewardedAdUnitId2;
  RemoteData remoteData;
  std::function<void()> rewardVideoCallback;

 private:
  platform::AdMediation* Sdk() const;
  void OnSdkInitialized();
  void SetUpBanner();
  void SetUpInterstitials();
  void SetUpRewarded();
  void RetryLater(void (MaxAdsManager::*load)());
  // Wraps a member reaction so that it does nothing once this manager is gone.
  template <typename... Args, typename Reaction>
  std::function<void(Args...)> Guarded(Reaction reaction);
  void PayReward();

  PluginManagerConfig config_;
  Seams seams_;
  bool sdkInitialized_ = false;
  bool bannerCreated_ = false;
  std::shared_ptr<MaxAdsManager*> self_;  // the guard's handle; reset on destruction
};

}  // namespace jollop::services
