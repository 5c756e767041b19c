#pragma once
// The single facade through which the game reaches its outside services: advertising, the
// game services (sign-in, leaderboard, score reports) and the device id that the server
// protocol identifies the player by.
#include <functional>
#include <memory>
#include <string>

#include "services/ads/ads_position.h"
#include "services/ads/max_ads_manager.h"
#include "services/ads/remote_data.h"
#include "services/plugin_manager_config.h"

namespace jollop::services {

class PluginManager {
 public:
  static PluginManager& Instance();
  static void ResetInstance();

  // Creates the ads manager, computes the device id and signs in to the game services, with
  // the settings asset's configuration and the platform's SDKs.
  void Init();
  void Init(PluginManagerConfig config, MaxAdsManager::Seams seams);

  // The ads manager's record; before Init, the values stored by the last run.
  services::RemoteData& RemoteData();
  void RequestInterstitial(AdsPosition position);
  void ShowBanner();
  void HideBanner();
  void ShowRewardAds(std::function<void()> callback);
  bool IsRewardedAdsReady();
  void ShowLeaderBoard();
  void SubmitScore(int score);

  MaxAdsManager* adsManager() const { return adsManager_.get(); }
  const std::string& deviceId() const { return deviceId_; }
  const PluginManagerConfig& config() const { return config_; }
  bool initialized() const { return initialized_; }

 private:
  std::unique_ptr<MaxAdsManager> adsManager_;
  std::string deviceId_;
  PluginManagerConfig config_;
  bool initialized_ = false;
  std::unique_ptr<services::RemoteData> storedRemoteData_;  // until Init
};

}  // namespace jollop::services
