#pragma once
// The rewarded-video button: placed on a popup's button, it plays a video when one is ready
// (or waits for one, counting the seconds on its "notice" child) and pays the popup's reward
// only when the video ran long enough on the device clock.
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace jollop::engine {
class Button;
class Text;
}  // namespace jollop::engine

namespace jollop::services {

class ButtonAds : public engine::CloneableComponent<ButtonAds> {
 public:
  // Seconds since 1970 on the device clock.
  using DeviceClock = std::function<int()>;
  // A reward is paid only when the device clock reads more than this many seconds after the
  // video started.
  static constexpr int kMinimumWatchSeconds = 14;
  // A wait for a video gives up after this many one-second checks (offline, no fill): the
  // button shows "TRY LATER!" and tells `onLoadingGaveUp`, so its popup can hand the other
  // choices back to the player.
  static constexpr int kLoadingGiveUpSeconds = 12;

  // The clock every button reads; the device's own unless replaced.
  static void SetDeviceClock(DeviceClock clock);
  static int DeviceNow();

  ButtonAds() = default;
  ButtonAds(const ButtonAds& other);  // a clone keeps the settings, not the state
  ~ButtonAds() override;

  // Called by the owning popup when it starts.
  void Init(std::function<void()> adsFinishCallback);
  void OnButtonClick();
  // The reward callback handed to the ads manager.
  void AdsFinish();

  bool loading() const;

  int adsShowTime = 0;
  bool waitLoading = true;
  engine::Button* button = nullptr;
  std::function<void()> adsFinishCallback;
  engine::Text* loadingAdsNoticeText = nullptr;
  int adsLoadingTime = 0;
  std::function<void()> onLoadingGaveUp;

 protected:
  void OnDisable() override;

 private:
  void StartVideo();
  void SetNotice(bool visible, const std::string& text = {});
  engine::Routine Loading();
  engine::Routine TryLater();

  engine::RoutineHandle loadingRoutine_;
  bool listening_ = false;
  // Shared with the reward callback, which may arrive after this button is gone.
  std::shared_ptr<ButtonAds*> self_ = std::make_shared<ButtonAds*>(this);
};

}  // namespace jollop::services
