#pragma once
// The outside SDKs of a phone, played by stand-ins where the platform has none: the ad
// network, the remote settings, the game services, the attribution service and the haptics.
// One component on the framework root owns them, makes them current for the platform and
// advances them every frame; on destruction the platform gets its earlier services back.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/component.h"
#include "platform/platform.h"
#include "platform/stand_ins/sim_ad_network.h"

namespace jollop::platform::sim {
class FileRemoteSettings;
class WebRemoteSettings;
class RecordingGameServices;
class RecordingHaptics;
class SimAttribution;
}  // namespace jollop::platform::sim

namespace jollop::services {

struct StandInOptions {
  // Which stand-ins are offered; one left out plays a service that is not there (an SDK
  // that failed to start).
  struct Provide {
    bool ads = true, remoteSettings = true, gameServices = true, attribution = true, haptics = true;
  } provide;
  // Ads fill at once after a short latency; rewarded videos run long enough to pay.
  platform::sim::SimAdNetwork::Options ads = DefaultAds();
  // A JSON file of integer settings; empty: "remote_settings.json" of the shipped data.
  std::string remoteSettingsFile;
  // The game server's settings address instead of the file: a full URL, or a path such as
  // "/metrix/settings" on the configured server host. Empty: the file.
  std::string remoteSettingsEndpoint;
  double remoteSettingsDelay = 0.2;
  bool signInSucceeds = true;
  // Where the game services keep their leaderboard; empty: for this run only.
  std::string leaderboardFile;
  // The install network the attribution reports ("FREE": organic) and after how long.
  std::string attributionNetwork = "FREE";
  double attributionDelay = 1.0;
  // Where attribution events are appended; empty: not written to a file.
  std::string attributionEventFile;

  static platform::sim::SimAdNetwork::Options DefaultAds();
  // The defaults with the member "standInSdks" of the settings asset applied: "adsFill" (0..1),
  // "adsLatency", "interstitialSeconds", "rewardedSeconds" (seconds, 0..600),
  // "attributionNetwork", "signInSucceeds", "remoteSettingsEndpoint", "adReceiptKey" (the
  // program may give its own key over it). A value of the wrong kind or out of range is
  // logged and the default kept.
  static StandInOptions FromSettingsAsset();
  static StandInOptions FromJson(const nlohmann::json& json);
};

class StandInSdks : public engine::Component {
 public:
  static constexpr const char* kNodeName = "StandInSdks";

  // The options the next stand-ins start with (a fresh host starts from the defaults).
  static void Configure(StandInOptions options);
  static const StandInOptions& Configured();
  // Adds the stand-ins under `root` (once); null-safe access to the living set.
  static StandInSdks& Install(engine::Node& root);
  static StandInSdks* Instance();
  // The address remote settings are fetched from for an endpoint setting; empty: the file.
  static std::string RemoteSettingsUrl(const std::string& endpoint);

  // The stand-ins in use; null where the platform already had a real service.
  platform::sim::SimAdNetwork* ads() const { return ads_.get(); }
  platform::sim::FileRemoteSettings* remoteSettingsFile() const { return remote_.get(); }
  platform::sim::WebRemoteSettings* remoteSettingsServer() const { return webRemote_.get(); }
  platform::sim::RecordingGameServices* gameServices() const { return games_.get(); }
  platform::sim::SimAttribution* attribution() const { return attribution_.get(); }
  platform::sim::RecordingHaptics* haptics() const { return haptics_.get(); }

  StandInSdks();
  ~StandInSdks() override;

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void Tick(double dt);

  StandInOptions options_;
  std::unique_ptr<platform::sim::SimAdNetwork> ads_;
  std::unique_ptr<platform::sim::FileRemoteSettings> remote_;
  std::unique_ptr<platform::sim::WebRemoteSettings> webRemote_;
  std::unique_ptr<platform::sim::RecordingGameServices> games_;
  std::unique_ptr<platform::sim::SimAttribution> attribution_;
  std::unique_ptr<platform::sim::RecordingHaptics> haptics_;
  platform::Services previous_;
  bool installed_ = false;
};

}  // namespace jollop::services
