/*
 * Turns a click on a button into a rewarded video and a timed payout. Init hooks up the click,
 * which starts a video at once, begins a polling wait or briefly shows a notice, depending on
 * readiness and waitLoading. Both routes to a video meet in StartVideo, which stamps the time that
 * AdsFinish later measures against. loadingRoutine_ tells a wait in progress from an idle button,
 * so the wait clears it before handing control on.
 */
#include "services/ads/button_ads.h"

#include "data/localisation/lt_localization.h"
#include "engine/core/host.h"
#include "engine/core/instances.h"
#include "engine/core/node.h"
#include "engine/core/routine_scheduler.h"
#include "engine/ui.h"
#include "framework/audio/audio_manager.h"
#include "platform/log.h"
#include "server/time_manager.h"
#include "services/plugin_manager.h"

namespace jollop::services {
namespace {
ButtonAds::DeviceClock& Clock() {
  static ButtonAds::DeviceClock clock;
  return clock;
}
engine::InstanceReset g_reset([] { Clock() = nullptr; });
}  // namespace

// self_ is not in this list, so its default initialiser gives the clone a handle of its own; with
// a shared handle, the clone's callbacks would reach the original. button and listening_ start
// empty as well, so a clone needs its own Init before it reacts to clicks.
ButtonAds::ButtonAds(const ButtonAds& other)
    : engine::CloneableComponent<ButtonAds>(other), waitLoading(other.waitLoading) {}

ButtonAds::~ButtonAds() { *self_ = nullptr; }

void ButtonAds::SetDeviceClock(DeviceClock clock) { Clock() = std::move(clock); }

int ButtonAds::DeviceNow() { return Clock() ? Clock()() : server::TimeManager::SystemTimeStamp(); }

void ButtonAds::Init(std::function<void()> callback) {
  button = node().GetComponent<engine::Button>();
  adsFinishCallback = std::move(callback);
  if (button && !listening_) {
    listening_ = true;  // a second Init keeps one click handler
    std::weak_ptr<ButtonAds*> weak = self_;
    button->onClick.AddListener([weak] {
      if (auto self = weak.lock(); self && *self) (*self)->OnButtonClick();
    });
  } else if (!button) {
    platform::LogError("ButtonAds on " + node().Path() + " has no button");
  }
  engine::Node* notice = node().Find("notice");
  loadingAdsNoticeText = notice ? notice->GetComponent<engine::Text>() : nullptr;
  SetNotice(false);
}

bool ButtonAds::loading() const { return loadingRoutine_ && host().routines().IsRunning(loadingRoutine_); }

void ButtonAds::OnButtonClick() {
  if (auto* audio = framework::AudioManager::Instance()) audio->PlayTone("button_click");
  if (loading()) return;
  if (PluginManager::Instance().IsRewardedAdsReady()) {
    StartVideo();
  } else if (!waitLoading) {
    StartRoutine(TryLater());
  } else {
    loadingRoutine_ = StartRoutine(Loading());
  }
}

void ButtonAds::StartVideo() {
  // Stamped before the request, so the elapsed time also covers the opening of the video.
  adsShowTime = DeviceNow();
  std::weak_ptr<ButtonAds*> weak = self_;
  PluginManager::Instance().ShowRewardAds([weak] {
    if (auto self = weak.lock(); self && *self) (*self)->AdsFinish();
  });
}

void ButtonAds::AdsFinish() {
  if (!adsFinishCallback) return;
  // The comparison is strict: a video started at 100 pays at 115 (15 > 14) but not at 114.
  if (DeviceNow() - adsShowTime > kMinimumWatchSeconds) {
    adsFinishCallback();
  } else {
    platform::LogInfo("ads: the video ended too soon after it started; no reward");
  }
}

void ButtonAds::SetNotice(bool visible, const std::string& text) {
  if (!loadingAdsNoticeText) return;
  if (visible) loadingAdsNoticeText->text = text;
  loadingAdsNoticeText->node().SetActive(visible);
  // The notice takes the caption's place on the button while it shows, so that it never
  // covers what lies around the button.
  if (engine::Node* label = node().Find("Label"); label && label != &loadingAdsNoticeText->node()) label->SetActive(!visible);
}

engine::Routine ButtonAds::TryLater() {
  SetNotice(true, data::LTLocalization::GetText(data::text_key::kAdsTryLater));
  engine::Wait wait(1.0);
  co_await wait;
  SetNotice(false);
}

engine::Routine ButtonAds::Loading() {
  // The readiness check also requests a load when no video is ready, so polling keeps the requests
  // going. Counting from 0, the notice shows 0 to 11, and the check that finds 12 gives up.
  while (!PluginManager::Instance().IsRewardedAdsReady()) {
    if (adsLoadingTime >= kLoadingGiveUpSeconds) {
      // No video came: the wait ends here instead of holding the popup for ever.
      platform::LogInfo("ads: no rewarded video after " + std::to_string(adsLoadingTime) + " s; try later");
      // This routine is still running here, so the handle is dropped by hand for loading() to read
      // false by the time onLoadingGaveUp is called.
      loadingRoutine_ = {};
      adsLoadingTime = 0;
      StartRoutine(TryLater());
      if (onLoadingGaveUp) onLoadingGaveUp();
      co_return;
    }
    SetNotice(true, data::LTLocalization::GetText(data::text_key::kAdsLoading, {std::to_string(adsLoadingTime)}));
    ++adsLoadingTime;
    engine::Wait wait(1.0);
    co_await wait;
  }
  SetNotice(false);
  loadingRoutine_ = {};
  StartVideo();
}

void ButtonAds::OnDisable() {
  // Deactivating the object stops the routine with it; disabling only this component does
  // not, and a video must not start from a button that was switched off.
  if (loading()) StopRoutine(loadingRoutine_);
  loadingRoutine_ = {};
  SetNotice(false);
  adsLoadingTime = 0;
}

}  // namespace jollop::services
