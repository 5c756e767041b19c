#include "services/stand_ins/stand_in_sdks.h"

#include <fmt/format.h>

#include "data/text_resources.h"
#include "engine/host.h"
#include "engine/instances.h"
#include "engine/node.h"
#include "platform/log.h"
#include "platform/sim/file_remote_settings.h"
#include "platform/sim/recording_game_services.h"
#include "platform/sim/recording_haptics.h"
#include "platform/sim/sim_attribution.h"
#include "server/time_manager.h"
#include "services/ads/button_ads.h"

namespace jollop::services {
namespace {
StandInOptions& Options() {
  static StandInOptions options;
  return options;
}
StandInSdks* g_instance = nullptr;
engine::InstanceReset g_reset([] {
  Options() = StandInOptions{};
  g_instance = nullptr;
});
}  // namespace

platform::sim::SimAdNetwork::Options StandInOptions::DefaultAds() {
  platform::sim::SimAdNetwork::Options ads;
  ads.initDelaySeconds = 0.5;
  ads.loadDelaySeconds = 1.0;
  ads.showSeconds = 5.0;
  ads.rewardedShowSeconds = 16.0;
  return ads;
}

void StandInSdks::Configure(StandInOptions options) { Options() = std::move(options); }
const StandInOptions& StandInSdks::Configured() { return Options(); }
StandInSdks* StandInSdks::Instance() { return g_instance; }

StandInSdks& StandInSdks::Install(engine::Node& root) {
  if (g_instance) return *g_instance;
  return root.CreateChild(kNodeName).AddComponent<StandInSdks>();
}

StandInSdks::StandInSdks() = default;
StandInSdks::~StandInSdks() = default;

void StandInSdks::OnCreate() {
  g_instance = this;
  options_ = Options();
  previous_ = platform::Current();
  platform::Services services = previous_;
  if (!services.ads && options_.provide.ads) {
    ads_ = std::make_unique<platform::sim::SimAdNetwork>(options_.ads);
    services.ads = ads_.get();
  }
  if (!services.remoteSettings && options_.provide.remoteSettings) {
    std::string file = options_.remoteSettingsFile;
    if (file.empty()) file = data::TextResources::Root() + "/remote_settings.json";
    remote_ = std::make_unique<platform::sim::FileRemoteSettings>(file, options_.remoteSettingsDelay);
    services.remoteSettings = remote_.get();
  }
  if (!services.gameServices && options_.provide.gameServices) {
    games_ = std::make_unique<platform::sim::RecordingGameServices>(options_.signInSucceeds);
    services.gameServices = games_.get();
  }
  if (!services.attribution && options_.provide.attribution) {
    attribution_ = std::make_unique<platform::sim::SimAttribution>(options_.attributionNetwork, options_.attributionDelay);
    attribution_->SetEventFile(options_.attributionEventFile);
    services.attribution = attribution_.get();
  }
  if (!services.haptics && options_.provide.haptics) {
    haptics_ = std::make_unique<platform::sim::RecordingHaptics>();
    services.haptics = haptics_.get();
  }
  platform::SetCurrent(services);
  installed_ = true;
  // The stand-in videos run on frame time, so the clock that judges how long one was
  // watched follows frame time too: the device's clock at start plus the seconds played.
  const int start = server::TimeManager::SystemTimeStamp();
  engine::Host* host = &this->host();
  ButtonAds::SetDeviceClock([start, host] { return start + static_cast<int>(host->time().unscaledTime()); });
  platform::LogInfo(fmt::format("stand-in SDKs in use: ads fill {:g}, latency {:g} s, attribution {}",
                                options_.ads.fillRate, options_.ads.loadDelaySeconds, options_.attributionNetwork));
}

void StandInSdks::OnUpdate() { Tick(host().time().unscaledDeltaTime()); }

void StandInSdks::Tick(double dt) {
  if (ads_) ads_->Tick(dt);
  if (remote_) remote_->Tick(dt);
  if (games_) games_->Tick(dt);
  if (attribution_) attribution_->Tick(dt);
}

void StandInSdks::OnDestroy() {
  if (g_instance == this) g_instance = nullptr;
  if (!installed_) return;
  ButtonAds::SetDeviceClock(nullptr);
  // Give back only what was ours; anything set meanwhile by others stays.
  platform::Services now = platform::Current();
  if (ads_ && now.ads == ads_.get()) now.ads = previous_.ads;
  if (remote_ && now.remoteSettings == remote_.get()) now.remoteSettings = previous_.remoteSettings;
  if (games_ && now.gameServices == games_.get()) now.gameServices = previous_.gameServices;
  if (attribution_ && now.attribution == attribution_.get()) now.attribution = previous_.attribution;
  if (haptics_ && now.haptics == haptics_.get()) now.haptics = previous_.haptics;
  platform::SetCurrent(now);
  installed_ = false;
}

}  // namespace jollop::services
