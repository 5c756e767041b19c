#include "services/stand_ins/stand_in_sdks.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "data/startup/orra_game_data.h"
#include "data/startup/text_resources.h"
#include "engine/core/host.h"
#include "engine/core/instances.h"
#include "engine/core/node.h"
#include "platform/log.h"
#include "platform/stand_ins/file_remote_settings.h"
#include "platform/stand_ins/recording_game_services.h"
#include "platform/stand_ins/recording_haptics.h"
#include "platform/stand_ins/sim_attribution.h"
#include "platform/stand_ins/web_remote_settings.h"
#include "server/time_manager.h"
#include "services/ads/button_ads.h"
#include "services/plugin_manager_config.h"
#include "services/stand_ins/advert_view.h"
#include "services/stand_ins/leaderboard_view.h"

namespace jollop::services {
namespace {
// Held inside a function so that the options are built on first use, whatever the order in which
// static objects are initialised.
StandInOptions& Options() {
  static StandInOptions options;
  return options;
}
StandInSdks* g_instance = nullptr;
// The reset restores the default options as well as clearing the instance, so settings from one
// run do not leak into the next. It only forgets the component and does not destroy it.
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

// Each member is judged alone: a bad one is logged and keeps its default while the others still
// apply. A null value counts as not given and is passed over without a log line.
StandInOptions StandInOptions::FromJson(const nlohmann::json& json) {
  StandInOptions o;
  if (!json.is_object()) {
    if (!json.is_null()) platform::LogError("stand-in settings: \"standInSdks\" is not an object; the defaults apply");
    return o;
  }
  // Both limits are allowed values. For "adsFill" the range is 0 to 1, so 1 is taken, while 1.5 or
  // "1" in quotes is logged and the value already in the options stays.
  auto number = [&json](const char* key, double min, double max, double& out) {
    auto it = json.find(key);
    if (it == json.end()) return;
    if (!it->is_number() || it->get<double>() < min || it->get<double>() > max) {
      platform::LogError(fmt::format("stand-in settings: \"{}\" must be a number from {:g} to {:g}; kept {:g}", key, min,
                                     max, out));
      return;
    }
    out = it->get<double>();
  };
  auto text = [&json](const char* key, std::string& out) {
    auto it = json.find(key);
    if (it == json.end()) return;
    if (!it->is_string()) {
      platform::LogError(fmt::format("stand-in settings: \"{}\" must be text; kept \"{}\"", key, out));
      return;
    }
    out = it->get<std::string>();
  };
  number("adsFill", 0, 1, o.ads.fillRate);
  number("adsLatency", 0, 600, o.ads.loadDelaySeconds);
  number("interstitialSeconds", 0, 600, o.ads.showSeconds);
  number("rewardedSeconds", 0, 600, o.ads.rewardedShowSeconds);
  text("adReceiptKey", o.ads.receiptKey);
  text("attributionNetwork", o.attributionNetwork);
  // An empty text passes the type check above, so the default name is put back here.
  if (o.attributionNetwork.empty()) o.attributionNetwork = "FREE";
  text("remoteSettingsEndpoint", o.remoteSettingsEndpoint);
  if (auto it = json.find("signInSucceeds"); it != json.end()) {
    if (it->is_boolean()) {
      o.signInSucceeds = it->get<bool>();
    } else {
      platform::LogError("stand-in settings: \"signInSucceeds\" must be true or false; kept true");
    }
  }
  return o;
}

StandInOptions StandInOptions::FromSettingsAsset() {
  auto text = data::TextResources::Load(data::OrraGameData::kResourcePath);
  if (!text) return {};
  // With exceptions off, broken text gives a discarded value, which is not an object, so the next
  // line turns it into the defaults.
  const auto json = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return {};
  auto it = json.find("standInSdks");
  return it == json.end() ? StandInOptions{} : FromJson(*it);
}

// Takes effect for a component created afterwards; one that is already running keeps the copy made
// in its OnCreate.
void StandInSdks::Configure(StandInOptions options) { Options() = std::move(options); }
const StandInOptions& StandInSdks::Configured() { return Options(); }
StandInSdks* StandInSdks::Instance() { return g_instance; }

StandInSdks& StandInSdks::Install(engine::Node& root) {
  // A second call returns the existing component and ignores the root it was given.
  if (g_instance) return *g_instance;
  return root.CreateChild(kNodeName).AddComponent<StandInSdks>();
}

// A path is joined to the configured game server; a full address is taken as it is.
std::string StandInSdks::RemoteSettingsUrl(const std::string& endpoint) {
  // An empty endpoint comes back empty, which makes OnCreate use the settings file. It is tested
  // first because front() must not be called on an empty string.
  if (endpoint.empty() || endpoint.front() != '/') return endpoint;
  std::string base = server::TimeManager::Instance().timeUrl();
  const std::string_view timePath = server::TimeManager::kTimePath;
  // The length is compared first, since the unsigned subtraction after it would wrap round for an
  // address shorter than the time path.
  if (base.size() < timePath.size() || base.compare(base.size() - timePath.size(), timePath.size(), timePath) != 0) {
    platform::LogWarning("stand-in settings: no game server configured for " + endpoint + "; remote settings come from the file");
    return {};
  }
  // Cutting the time path off leaves the server part: for a time address of server plus kTimePath,
  // the endpoint "/abc" becomes server plus "/abc".
  base.resize(base.size() - timePath.size());
  return base + endpoint;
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
    // Exactly one source is made here, web or file. An empty address, whether none was configured
    // or no server is known, selects the file.
    if (std::string url = RemoteSettingsUrl(options_.remoteSettingsEndpoint); !url.empty()) {
      webRemote_ = std::make_unique<platform::sim::WebRemoteSettings>(url);
      services.remoteSettings = webRemote_.get();
    } else {
      std::string file = options_.remoteSettingsFile;
      if (file.empty()) file = data::TextResources::Root() + "/remote_settings.json";
      remote_ = std::make_unique<platform::sim::FileRemoteSettings>(file, options_.remoteSettingsDelay);
      services.remoteSettings = remote_.get();
    }
  }
  if (!services.gameServices && options_.provide.gameServices) {
    games_ = std::make_unique<platform::sim::RecordingGameServices>(options_.signInSucceeds);
    if (!options_.leaderboardFile.empty()) games_->SetLeaderboardFile(options_.leaderboardFile);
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
  if (games_) node().AddComponent<LeaderboardView>(games_.get());
  // The view looks up the banner by unit id, so it is given the id from the settings asset; if
  // that is empty, no banner strip appears.
  if (ads_) node().AddComponent<AdvertView>(ads_.get(), PluginManagerConfig::FromSettingsAsset().androidBannerId);
  // The stand-in videos run on frame time, so the clock that judges how long one was
  // watched follows frame time too: the device's clock at start plus the seconds played.
  const int start = server::TimeManager::SystemTimeStamp();
  // The clock is called long after this method returns, so it holds the start value and the host
  // pointer by copy. With a start of 1000 and 15.9 seconds on the host's clock it reads 1015,
  // since the fraction is dropped.
  engine::Host* host = &this->host();
  ButtonAds::SetDeviceClock([start, host] { return start + static_cast<int>(host->time().unscaledTime()); });
  platform::LogInfo(fmt::format("stand-in SDKs in use: ads fill {:g}, latency {:g} s, attribution {}",
                                options_.ads.fillRate, options_.ads.loadDelaySeconds, options_.attributionNetwork));
}

// Uses unscaled time, so adverts and delays run on while the game's time scale is slowed or
// stopped.
void StandInSdks::OnUpdate() { Tick(host().time().unscaledDeltaTime()); }

void StandInSdks::Tick(double dt) {
  if (ads_) ads_->Tick(dt);
  if (remote_) remote_->Tick(dt);
  if (games_) games_->Tick(dt);
  if (attribution_) attribution_->Tick(dt);
}

void StandInSdks::OnDestroy() {
  if (g_instance == this) g_instance = nullptr;
  // Nothing was published if OnCreate did not get as far as SetCurrent, so there is nothing to
  // give back.
  if (!installed_) return;
  // Removed first, because the clock reads the host through a plain pointer.
  ButtonAds::SetDeviceClock(nullptr);
  // Give back only what was ours; anything set meanwhile by others stays.
  platform::Services now = platform::Current();
  if (ads_ && now.ads == ads_.get()) now.ads = previous_.ads;
  if (remote_ && now.remoteSettings == remote_.get()) now.remoteSettings = previous_.remoteSettings;
  // At most one of this and the file source was made, so the two checks cannot both restore.
  if (webRemote_ && now.remoteSettings == webRemote_.get()) now.remoteSettings = previous_.remoteSettings;
  if (games_ && now.gameServices == games_.get()) now.gameServices = previous_.gameServices;
  if (attribution_ && now.attribution == attribution_.get()) now.attribution = previous_.attribution;
  if (haptics_ && now.haptics == haptics_.get()) now.haptics = previous_.haptics;
  // Has to happen before the members are destroyed, since the published set holds plain pointers
  // to them.
  platform::SetCurrent(now);
  installed_ = false;
}

}  // namespace jollop::services
