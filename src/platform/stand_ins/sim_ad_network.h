#pragma once
// A simulated ad network for tests and the desktop game. Nothing happens by itself:
// the frame loop calls Tick(dt), which advances initialisation, loads and showings and
// then delivers the events they produced. Events caused by a call (a show of an ad that
// is not ready, for example) also wait for the next Tick, as with a real SDK.
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/ads.h"

namespace jollop::platform::sim {

class SimAdNetwork final : public AdMediation {
 public:
  struct Options {
    double initDelaySeconds = 0.5;
    double loadDelaySeconds = 1.0;
    double showSeconds = 3.0;    // how long a showing lasts before it closes by itself
    double rewardedShowSeconds = -1;  // rewarded showings; negative: showSeconds
    bool loadsSucceed = true;
    double fillRate = 1.0;       // share of loads that find an ad (0..1), drawn from `seed`
    unsigned seed = 1;
    bool grantsRewards = true;   // a rewarded showing that runs to its end pays
    AdReward reward{"reward", 1};
    // Rewards carry a receipt signed with this key (see reward_receipt.h); empty: none.
    std::string receiptKey = {};
  };

  struct Banner {
    BannerPosition position = BannerPosition::BottomCenter;
    AdColor background = 0;
    bool visible = false;
  };

  SimAdNetwork();
  explicit SimAdNetwork(Options options);

  void Tick(double dt);

  // Controls.
  void SetLoadsSucceed(bool succeed) { options_.loadsSucceed = succeed; }
  void SetLoadDelay(double seconds) { options_.loadDelaySeconds = seconds; }
  void SetFillRate(double rate) { options_.fillRate = rate; }
  void SetShowSeconds(double seconds) { options_.showSeconds = seconds; }
  void SetGrantsRewards(bool grants) { options_.grantsRewards = grants; }
  void FailNextDisplay() { failNextDisplay_ = true; }
  // The player taps the ad being shown (rewarded units report a click).
  void ClickShowingAd();
  // Ends the current showing now: `watchedToEnd` pays a rewarded ad (when rewards are
  // granted), otherwise the player closed it early.
  void EndShowing(bool watchedToEnd);

  // What the game did.
  bool IsShowing() const { return showing_.has_value(); }
  std::string ShowingUnit() const { return showing_ ? showing_->unit : std::string(); }
  bool ShowingRewarded() const { return showing_ && showing_->kind == Kind::Rewarded; }
  // Seconds left before the showing ends by itself, and its whole length.
  double ShowingRemaining() const { return showing_ ? showing_->remaining : 0; }
  double ShowingLength() const { return showing_ ? showing_->length : 0; }
  const Options& options() const { return options_; }
  const std::string& SdkKey() const { return sdkKey_; }
  std::optional<bool> HasUserConsent() const { return consent_; }
  std::optional<bool> IsAgeRestrictedUser() const { return ageRestricted_; }
  std::optional<bool> DoNotSell() const { return doNotSell_; }
  const Banner* FindBanner(const AdUnitId& unit) const;
  int LoadRequests(const AdUnitId& unit) const;
  int Showings(const AdUnitId& unit) const;

  // AdMediation.
  void Initialize(std::string_view sdkKey, std::function<void()> initialized) override;
  bool IsInitialized() const override { return initialized_; }
  void SetHasUserConsent(bool consent) override { consent_ = consent; }
  void SetIsAgeRestrictedUser(bool ageRestricted) override { ageRestricted_ = ageRestricted; }
  void SetDoNotSell(bool doNotSell) override { doNotSell_ = doNotSell; }
  void CreateBanner(const AdUnitId& unit, BannerPosition position) override;
  void SetBannerBackgroundColor(const AdUnitId& unit, AdColor color) override;
  void ShowBanner(const AdUnitId& unit) override;
  void HideBanner(const AdUnitId& unit) override;
  void SetInterstitialEvents(InterstitialEvents events) override { interstitialEvents_ = std::move(events); }
  void LoadInterstitial(const AdUnitId& unit) override { Load(unit, Kind::Interstitial); }
  bool IsInterstitialReady(const AdUnitId& unit) const override { return IsReady(unit, Kind::Interstitial); }
  void ShowInterstitial(const AdUnitId& unit) override { Show(unit, Kind::Interstitial); }
  void SetRewardedEvents(RewardedEvents events) override { rewardedEvents_ = std::move(events); }
  void LoadRewardedAd(const AdUnitId& unit) override { Load(unit, Kind::Rewarded); }
  bool IsRewardedAdReady(const AdUnitId& unit) const override { return IsReady(unit, Kind::Rewarded); }
  void ShowRewardedAd(const AdUnitId& unit) override { Show(unit, Kind::Rewarded); }
  void SetUserId(std::string_view userId) override { userId_ = std::string(userId); }

 private:
  enum class Kind { Interstitial, Rewarded };
  enum class State { Idle, Loading, Ready };
  struct Unit {
    Kind kind = Kind::Interstitial;
    State state = State::Idle;
    double remaining = 0;
    int loadRequests = 0;
    int showings = 0;
  };
  struct Showing {
    AdUnitId unit;
    Kind kind;
    double remaining;
    double length;
  };

  void Load(const AdUnitId& unit, Kind kind);
  bool IsReady(const AdUnitId& unit, Kind kind) const;
  void Show(const AdUnitId& unit, Kind kind);
  void Loaded(const AdUnitId& unit, Kind kind);
  void LoadFailed(const AdUnitId& unit, Kind kind, AdError error);
  void DisplayFailed(const AdUnitId& unit, Kind kind, AdError error);
  void Post(std::function<void()> event) { events_.push_back(std::move(event)); }

  bool Fills();

  Options options_;
  std::string userId_;
  int rewardsGranted_ = 0;
  std::mt19937 random_;
  std::string sdkKey_;
  bool initializing_ = false;
  bool initialized_ = false;
  double initRemaining_ = 0;
  std::function<void()> onInitialized_;
  std::optional<bool> consent_, ageRestricted_, doNotSell_;
  std::map<AdUnitId, Banner> banners_;
  std::map<AdUnitId, Unit> units_;
  std::optional<Showing> showing_;
  bool failNextDisplay_ = false;
  InterstitialEvents interstitialEvents_;
  RewardedEvents rewardedEvents_;
  std::vector<std::function<void()>> events_;
};

}  // namespace jollop::platform::sim
