#pragma once
// The outside-service configuration of the settings asset: the ad network's SDK key and unit
// ids, the developer's e-mail, web pages and leaderboard ids. The iOS values are kept as
// authored and not used.
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace jollop::services {

struct PluginManagerConfig {
  std::string iosAppId;
  std::string applovinKey;
  std::string iosBannerId, iosInterstitialId1, iosInterstitialId2, iosRewardedId1, iosRewardedId2;
  std::string androidBannerId, androidInterstitialId1, androidInterstitialId2, androidRewardedId1,
      androidRewardedId2;
  std::string developerEmail;
  std::string facebookMainPage;
  std::string androidLeaderBoardKey;
  std::string iosLeaderBoardKey;
  std::string termAddress, policyAddress;

  // The record of a JSON object; members that are missing or not text stay empty.
  static PluginManagerConfig FromJson(const nlohmann::json& json);
  // The record of the loaded settings asset; empty when there is none.
  static PluginManagerConfig FromSettingsAsset();
};

}  // namespace jollop::services
