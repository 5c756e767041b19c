/*
 * Turns a JSON object into a plain record of strings. Reading does not throw for a missing or
 * mistyped member, so an empty field can mean absent, not text, or authored as empty.
 */
#include "services/plugin_manager_config.h"

#include <nlohmann/json.hpp>

#include "data/startup/orra_game_data.h"

namespace jollop::services {

PluginManagerConfig PluginManagerConfig::FromJson(const nlohmann::json& json) {
  PluginManagerConfig c;
  if (!json.is_object()) return c;
  // Checks the type before converting, because get<std::string> throws on any other kind of value:
  // a number under "applovinKey" leaves that field empty and the rest are still read.
  auto read = [&json](const char* key, std::string& out) {
    if (auto it = json.find(key); it != json.end() && it->is_string()) out = it->get<std::string>();
  };
  read("iosAppId", c.iosAppId);
  read("applovinKey", c.applovinKey);
  read("iosBannerId", c.iosBannerId);
  read("iosInterstitialId1", c.iosInterstitialId1);
  read("iosInterstitialId2", c.iosInterstitialId2);
  read("iosRewardedId1", c.iosRewardedId1);
  read("iosRewardedId2", c.iosRewardedId2);
  read("androidBannerId", c.androidBannerId);
  read("androidInterstitialId1", c.androidInterstitialId1);
  read("androidInterstitialId2", c.androidInterstitialId2);
  read("androidRewardedId1", c.androidRewardedId1);
  read("androidRewardedId2", c.androidRewardedId2);
  read("developerEmail", c.developerEmail);
  read("facebookMainPage", c.facebookMainPage);
  read("androidLeaderBoardKey", c.androidLeaderBoardKey);
  read("iosLeaderBoardKey", c.iosLeaderBoardKey);
  read("termAddress", c.termAddress);
  read("policyAddress", c.policyAddress);
  return c;
}

PluginManagerConfig PluginManagerConfig::FromSettingsAsset() {
  // Without a loaded asset the result is a default record, the same as for JSON that is not an
  // object.
  const data::OrraGameData* asset = data::OrraGameData::Instance();
  return asset ? FromJson(asset->pluginManagerConfig) : PluginManagerConfig{};
}

}  // namespace jollop::services
