/*
 * Keeps adverts loaded in the mediation SDK and connects its events to the game. Construction
 * reads the stored settings, starts a remote fetch and initialises the SDK; only when the SDK
 * reports back are the event handlers installed and the first adverts requested. From then on
 * loading sustains itself, since failures, closes and show requests all lead to another load.
 * Interstitials and rewarded videos have two ad units each, with the first preferred and the
 * second as fallback. Callbacks reach the manager through a weak handle, because the SDK, the
 * settings service and delayed calls may outlive it.
 */
#include "services/ads/max_ads_manager.h"

#include <random>

#include "data/tables/game_data.h"
#include "data/startup/orra_game_framework.h"
#include "engine/core/host.h"
#include "engine/core/routine.h"
#include "platform/ads.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/remote_settings.h"
#include "server/earnings_queue.h"

namespace jollop::services {
namespace {

// The generator is static, so it is seeded once, on the first draw, and later draws continue the
// same sequence. Both bounds are included.
int SystemDraw(int min, int max) {
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<int>(min, max)(generator);
}

// Both parameters are taken by value so that the coroutine frame owns them across the wait; a
// reference to the caller's function could dangle by the time it is called.
engine::Routine CallAfter(double seconds, std::function<void()> call) {
  engine::Wait wait(seconds);
  co_await wait;
  call();
}

// Without a host the call is lost, not postponed: a load retry dropped here ends that chain until
// something else requests a load.
void CallOnFrameworkRoot(double seconds, std::function<void()> call) {
  if (!engine::Host::HasCurrent()) {
    platform::LogWarning("ads: no frame loop to run a delayed call on; it is dropped");
    return;
  }
  data::OrraGameFramework::Instance().StartRoutine(CallAfter(seconds, std::move(call)));
}

std::string Describe(const platform::AdError& error) {
  return std::to_string(error.code) + (error.message.empty() ? "" : " " + error.message);
}

}  // namespace

// The two services are bound differently: the SDK is looked up again at each use, while the
// remote-settings pointer is fixed here.
MaxAdsManager::Seams MaxAdsManager::DefaultSeams() {
  Seams seams;  // no SDK pointer: the platform's current one at every call
  seams.remoteSettings = platform::Current().remoteSettings;
  return seams;
}

// Args are the parameter types of the event and are named at each use, as they cannot be read off
// the reaction. The result tests both the weak handle and the pointer inside it, because a handle
// locked by a running callback can outlast the manager, whose destructor then leaves a null
// behind.
template <typename... Args, typename Reaction>
std::function<void(Args...)> MaxAdsManager::Guarded(Reaction reaction) {
  std::weak_ptr<MaxAdsManager*> weak = self_;
  return [weak, reaction = std::move(reaction)](Args... args) {
    if (auto self = weak.lock(); self && *self) reaction(**self, args...);
  };
}

MaxAdsManager::MaxAdsManager(PluginManagerConfig config, Seams seams)
    : remoteData(RemoteData::Load()), seams_(std::move(seams)), self_(std::make_shared<MaxAdsManager*>(this)) {
  if (!seams_.random) seams_.random = SystemDraw;
  if (!seams_.later) seams_.later = CallOnFrameworkRoot;

  if (seams_.remoteSettings) {
    // Registered before FetchNow, so that a fetch that completes at once still reaches
    // HandleRemoteSettings. Until it does, remoteData holds the values of the last run.
    seams_.remoteSettings->AddCompletedHandler(Guarded<bool, bool, int>(
        [](MaxAdsManager& m, bool updated, bool changed, int response) { m.HandleRemoteSettings(updated, changed, response); }));
    seams_.remoteSettings->FetchNow();
  } else {
    platform::LogWarning("ads: no remote-settings service; the stored ad settings apply");
  }

  config_ = std::move(config);
  bannerAdUnitId = config_.androidBannerId;
  interstitialAdUnitId1 = config_.androidInterstitialId1;
  interstitialAdUnitId2 = config_.androidInterstitialId2;
  rewardedAdUnitId1 = config_.androidRewardedId1;
  rewardedAdUnitId2 = config_.androidRewardedId2;

  if (!Sdk()) {
    platform::LogError("ads: no ad-mediation SDK; the game runs without adverts");
    return;
  }
  std::weak_ptr<MaxAdsManager*> weak = self_;
  // The unit ids must be in place before this call, since OnSdkInitialized builds the banner and
  // requests loads with them, possibly before Initialize returns.
  Sdk()->Initialize(config_.applovinKey, [weak] {
    if (auto self = weak.lock(); self && *self) (*self)->OnSdkInitialized();
  });
}

MaxAdsManager::~MaxAdsManager() { *self_ = nullptr; }

platform::AdMediation* MaxAdsManager::Sdk() const { return seams_.sdk ? seams_.sdk : platform::Current().ads; }

void MaxAdsManager::OnSdkInitialized() {
  sdkInitialized_ = true;
  platform::LogInfo("ads: the ad network is initialised");
  SetUpBanner();
  SetUpInterstitials();
  SetUpRewarded();
  Sdk()->SetHasUserConsent(true);
  Sdk()->SetIsAgeRestrictedUser(false);
  Sdk()->SetDoNotSell(false);
}

void MaxAdsManager::SetUpBanner() {
  if (bannerAdUnitId.empty()) return;
  Sdk()->CreateBanner(bannerAdUnitId, platform::BannerPosition::BottomCenter);
  Sdk()->SetBannerBackgroundColor(bannerAdUnitId, platform::kOpaqueBlack);
  // ShowBanner and HideBanner test this flag, so with an empty unit id they do nothing.
  bannerCreated_ = true;
}

void MaxAdsManager::SetUpInterstitials() {
  using platform::AdError;
  using platform::AdUnitId;
  platform::InterstitialEvents events;
  events.loadFailed = Guarded<const AdUnitId&, const AdError&>([](MaxAdsManager& m, const AdUnitId& unit, const AdError& e) {
    platform::LogInfo("ads: interstitial " + unit + " failed to load (" + Describe(e) + "); retrying in 3 s");
    m.RetryLater(&MaxAdsManager::LoadInterstitial);
  });
  events.displayFailed = Guarded<const AdUnitId&, const AdError&>([](MaxAdsManager& m, const AdUnitId& unit, const AdError& e) {
    platform::LogInfo("ads: interstitial " + unit + " failed to display (" + Describe(e) + ")");
    m.LoadInterstitial();
  });
  events.hidden = Guarded<const AdUnitId&>([](MaxAdsManager& m, const AdUnitId&) { m.LoadInterstitial(); });
  // Installed before the first load, so that a failure of that very load already leads to a retry.
  Sdk()->SetInterstitialEvents(std::move(events));
  LoadInterstitial();
}

void MaxAdsManager::SetUpRewarded() {
  using platform::AdError;
  using platform::AdReward;
  using platform::AdUnitId;
  platform::RewardedEvents events;
  events.loadFailed = Guarded<const AdUnitId&, const AdError&>([](MaxAdsManager& m, const AdUnitId& unit, const AdError& e) {
    platform::LogInfo("ads: rewarded " + unit + " failed to load (" + Describe(e) + "); retrying in 3 s");
    m.RetryLater(&MaxAdsManager::LoadRewardedAd);
  });
  events.displayFailed = Guarded<const AdUnitId&, const AdError&>([](MaxAdsManager& m, const AdUnitId& unit, const AdError& e) {
    platform::LogInfo("ads: rewarded " + unit + " failed to display (" + Describe(e) + ")");
    m.LoadRewardedAd();
  });
  events.hidden = Guarded<const AdUnitId&>([](MaxAdsManager& m, const AdUnitId&) { m.LoadRewardedAd(); });
  events.rewardReceived = Guarded<const AdUnitId&, const AdReward&>(
      [](MaxAdsManager& m, const AdUnitId&, const AdReward& reward) {
        // The receipt goes with the credit the reward pays, for the server to verify.
        if (!reward.receipt.empty()) server::EarningsQueue::Instance().NoteReceipt(reward.receipt);
        // Comes after the receipt is noted, because the reward callback runs inside this call and
        // its credit has to find the receipt waiting.
        m.PayReward();
      });
  Sdk()->SetRewardedEvents(std::move(events));
  LoadRewardedAd();
}

// The loader is passed as a member pointer, so one guarded delay serves both kinds of advert.
// Either loader requests both of its units again, not just the one that failed.
void MaxAdsManager::RetryLater(void (MaxAdsManager::*load)()) {
  std::weak_ptr<MaxAdsManager*> weak = self_;
  seams_.later(kLoadRetrySeconds, [weak, load] {
    if (auto self = weak.lock(); self && *self) ((*self)->*load)();
  });
}

void MaxAdsManager::PayReward() {
  // With nothing pending, a reward event neither pays nor raises the count of watched videos.
  if (!rewardVideoCallback) return;
  // The callback may start another video, which replaces the pending one: take it first.
  auto callback = rewardVideoCallback;
  callback();
  // The reward has been paid by now, so an exception from the profile costs only the count and
  // must not escape into the SDK's event call.
  try {
    data::Profile& profile = data::GameData::Instance().MainProfile();
    profile.SetAdsCount(profile.AdsCount() + 1);
  } catch (const std::exception& e) {
    platform::LogWarning(std::string("ads: the watched video is not counted: ") + e.what());
  }
  rewardVideoCallback = nullptr;
}

// Does nothing until the SDK has initialised and the banner exists. A request made earlier is not
// remembered, so the caller has to ask again.
void MaxAdsManager::ShowBanner() {
  if (Sdk() && bannerCreated_) Sdk()->ShowBanner(bannerAdUnitId);
}

void MaxAdsManager::HideBanner() {
  if (Sdk() && bannerCreated_) Sdk()->HideBanner(bannerAdUnitId);
}

void MaxAdsManager::RequestInterstitial(AdsPosition position) {
  const int r = seams_.random(0, 99);
  int percentage = 0;
  switch (position) {
    case AdsPosition::GameStart: percentage = remoteData.start; break;
    case AdsPosition::GameMiddle: percentage = remoteData.middle; break;
    case AdsPosition::GameEnd: percentage = remoteData.end; break;
    default: ShowInterstitial(); return;
  }
  // The draw runs from 0 to 99, so a percentage of 100 is never below it and always goes on to
  // show. At 30, a draw of 30 shows and a draw of 31 only loads.
  if (percentage < r) {
    LoadInterstitial();
    return;
  }
  ShowInterstitial();
}

void MaxAdsManager::ShowInterstitial() {
  if (!Sdk()) return;
  if (Sdk()->IsInterstitialReady(interstitialAdUnitId1)) {
    Sdk()->ShowInterstitial(interstitialAdUnitId1);
  } else if (Sdk()->IsInterstitialReady(interstitialAdUnitId2)) {
    Sdk()->ShowInterstitial(interstitialAdUnitId2);
  }
  // Requested whether or not anything was shown, so a call that found neither unit ready still
  // prepares the next one.
  LoadInterstitial();
}

void MaxAdsManager::LoadInterstitial() {
  if (!Sdk()) return;
  Sdk()->LoadInterstitial(interstitialAdUnitId1);
  Sdk()->LoadInterstitial(interstitialAdUnitId2);
}

// More than a query: when neither unit is ready it requests both. Callers that poll, such as the
// waiting reward button, thereby drive the loading.
bool MaxAdsManager::IsRewardedAdsReady() {
  if (!Sdk()) return false;
  if (Sdk()->IsRewardedAdReady(rewardedAdUnitId1) || Sdk()->IsRewardedAdReady(rewardedAdUnitId2)) return true;
  LoadRewardedAd();
  return false;
}

void MaxAdsManager::ShowRewardAds(std::function<void()> completeCallback) {
  // Stored before the video is shown, so that the reward event finds it however early it arrives.
  rewardVideoCallback = std::move(completeCallback);
  if (!Sdk()) return;
  // The network signs the reward for this player, so the server takes it for no other.
  try {
    // Has to precede ShowRewardedAd for the receipt to carry the player's id. If no profile can be
    // read, the video is still shown.
    Sdk()->SetUserId(data::GameData::Instance().MainProfile().UserId());
  } catch (const std::exception& e) {
    platform::LogWarning(std::string("ads: no player id for the reward receipt: ") + e.what());
  }
  if (Sdk()->IsRewardedAdReady(rewardedAdUnitId1)) {
    Sdk()->ShowRewardedAd(rewardedAdUnitId1);
  } else if (Sdk()->IsRewardedAdReady(rewardedAdUnitId2)) {
    Sdk()->ShowRewardedAd(rewardedAdUnitId2);
  }
  LoadRewardedAd();
}

void MaxAdsManager::LoadRewardedAd() {
  if (!Sdk()) return;
  Sdk()->LoadRewardedAd(rewardedAdUnitId1);
  Sdk()->LoadRewardedAd(rewardedAdUnitId2);
}

// The reported results are ignored: after any completion the fields are read again from the
// service and stored for the next start.
void MaxAdsManager::HandleRemoteSettings(bool, bool, int) {
  if (seams_.remoteSettings) remoteData.ReadFrom(*seams_.remoteSettings);
  remoteData.Save();
}

}  // namespace jollop::services
