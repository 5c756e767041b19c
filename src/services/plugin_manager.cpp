/*
 * Single access point for adverts, remote settings and game services. Init builds the ads manager
 * first and then signs in to the game services, so adverts work even where those services are
 * absent. Before Init, advert calls do nothing and report no video ready, while remote settings
 * are still answered from the stored values.
 */
#include "services/plugin_manager.h"

#include "data/utility.h"
#include "engine/core/instances.h"
#include "platform/game_services.h"
#include "platform/log.h"
#include "platform/platform.h"

namespace jollop::services {
namespace {
std::unique_ptr<PluginManager> g_instance;
engine::InstanceReset g_reset([] { PluginManager::ResetInstance(); });
}  // namespace

// Created on first use, and again on the next use after ResetInstance, when Init has to be called
// anew. A reference kept across a reset is left dangling.
PluginManager& PluginManager::Instance() {
  if (!g_instance) g_instance = std::make_unique<PluginManager>();
  return *g_instance;
}

void PluginManager::ResetInstance() { g_instance.reset(); }

void PluginManager::Init() { Init(PluginManagerConfig::FromSettingsAsset(), MaxAdsManager::DefaultSeams()); }

void PluginManager::Init(PluginManagerConfig config, MaxAdsManager::Seams seams) {
  if (initialized_) {
    platform::LogWarning("plugin manager: already initialised");
    return;
  }
  // Set before the work begins, so an Init called from within it is turned away as well.
  initialized_ = true;
  // Copied before the next line moves config into the ads manager; the leaderboard calls read
  // their key from this copy.
  config_ = config;
  adsManager_ = std::make_unique<MaxAdsManager>(std::move(config), std::move(seams));
  // From here RemoteData returns the ads manager's record. A reference obtained before Init
  // pointed into the one destroyed here and must not be used again.
  storedRemoteData_.reset();

  if (platform::HostActivity* host = platform::Current().host) {
    deviceId_ = data::Utility::Md5Sum(host->DeviceUniqueId());
  } else {
    platform::LogError("plugin manager: no host activity; the device id is unknown");
  }

  platform::GameServices* games = platform::Current().gameServices;
  if (!games) {
    platform::LogError("plugin manager: no game services; sign-in and the leaderboard are off");
    return;
  }
  platform::GameServicesConfig gamesConfig;
  gamesConfig.enableSavedGames = true;
  gamesConfig.debugLog = true;
  games->Initialize(gamesConfig);
  games->SignIn([](bool success) {
    platform::LogInfo(success ? "You've successfully logged in" : "Login failed for some reason");
  });
}

services::RemoteData& PluginManager::RemoteData() {
  if (adsManager_) return adsManager_->remoteData;
  // Loaded once and kept, so changes a caller makes through the reference last until Init replaces
  // the record.
  if (!storedRemoteData_) storedRemoteData_ = std::make_unique<services::RemoteData>(services::RemoteData::Load());
  return *storedRemoteData_;
}

void PluginManager::RequestInterstitial(AdsPosition position) {
  if (adsManager_) adsManager_->RequestInterstitial(position);
}

void PluginManager::ShowBanner() {
  if (adsManager_) adsManager_->ShowBanner();
}

void PluginManager::HideBanner() {
  if (adsManager_) adsManager_->HideBanner();
}

void PluginManager::ShowRewardAds(std::function<void()> callback) {
  // Before Init the callback is dropped, so the caller gets no completion to wait for.
  if (adsManager_) adsManager_->ShowRewardAds(std::move(callback));
}

bool PluginManager::IsRewardedAdsReady() { return adsManager_ && adsManager_->IsRewardedAdsReady(); }

void PluginManager::ShowLeaderBoard() {
  platform::GameServices* games = platform::Current().gameServices;
  if (!games) {
    platform::LogWarning("plugin manager: no game services; the leaderboard cannot be shown");
    return;
  }
  games->ShowLeaderboard(config_.androidLeaderBoardKey);
}

void PluginManager::SubmitScore(int score) {
  platform::GameServices* games = platform::Current().gameServices;
  // Signed-out players are skipped silently, and the score is not kept for a later sign-in.
  if (!games || !games->IsSignedIn()) return;
  games->ReportScore(static_cast<std::int64_t>(score), config_.androidLeaderBoardKey, [](bool success) {
    platform::LogInfo(success ? "Update Score Success" : "Update Score Fail");
  });
}

}  // namespace jollop::services
