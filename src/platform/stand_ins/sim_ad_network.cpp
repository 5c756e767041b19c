/*
 * Simulates ad loading and showing as countdowns that move only in Tick. Each ad unit goes from
 * Idle through Loading to Ready, or back to Idle when no ad is found, and showing it uses the ad
 * up. At most one ad shows at a time. Outcomes are posted to one event queue, which Tick runs
 * last, so game callbacks are not entered from inside a Load or Show call. Banners stand apart:
 * they are plain records changed on the spot.
 */
#include "platform/stand_ins/sim_ad_network.h"

#include <ctime>
#include <utility>

#include "platform/stand_ins/reward_receipt.h"
#include "platform/stand_ins/sim_clock.h"

namespace jollop::platform::sim {
namespace {
// Error codes in the style of mediation SDKs: negative values are local failures.
constexpr int kNoFill = 204;
constexpr int kNotInitialized = -1;
constexpr int kNotReady = -23;
constexpr int kAlreadyShowing = -24;
constexpr int kDisplayFailed = -4205;
}  // namespace

SimAdNetwork::SimAdNetwork() : SimAdNetwork(Options{}) {}
SimAdNetwork::SimAdNetwork(Options options) : options_(std::move(options)), random_(options_.seed) {}

// A random number is drawn only for rates strictly between 0 and 1, so the two extremes leave the
// seeded sequence where it was. At a rate of 0.25 a draw of 0.1 finds an ad and one of 0.6 does
// not.
bool SimAdNetwork::Fills() {
  if (!options_.loadsSucceed || options_.fillRate <= 0) return false;
  if (options_.fillRate >= 1) return true;
  return std::uniform_real_distribution<double>(0, 1)(random_) < options_.fillRate;
}

void SimAdNetwork::Initialize(std::string_view sdkKey, std::function<void()> initialized) {
  // A repeated call changes nothing, and its callback is not kept.
  if (initializing_ || initialized_) return;
  sdkKey_ = std::string(sdkKey);
  initializing_ = true;
  initRemaining_ = options_.initDelaySeconds;
  onInitialized_ = std::move(initialized);
}

// Initialisation, loads and the showing advance first and the events go out last. With the default
// delays and steps of 0.5, the first Tick runs the initialisation countdown to 0; a load started
// from its callback begins its own countdown of 1.0 on the second Tick.
void SimAdNetwork::Tick(double dt) {
  if (initializing_) {
    initRemaining_ -= dt;
    if (CountdownDone(initRemaining_)) {
      initializing_ = false;
      initialized_ = true;
      if (onInitialized_) Post(std::move(onInitialized_));
      // A moved-from std::function has an unspecified value, so it is reset explicitly.
      onInitialized_ = nullptr;
    }
  }
  for (auto& [id, unit] : units_) {
    if (unit.state != State::Loading) continue;
    unit.remaining -= dt;
    if (!CountdownDone(unit.remaining)) continue;
    if (Fills()) {
      unit.state = State::Ready;
      Loaded(id, unit.kind);
    } else {
      unit.state = State::Idle;
      LoadFailed(id, unit.kind, {kNoFill, "no fill"});
    }
  }
  if (showing_) {
    showing_->remaining -= dt;
    if (CountdownDone(showing_->remaining)) EndShowing(true);
  }
  // Handlers may load or show again; what they cause waits for the next Tick.
  auto events = std::exchange(events_, {});
  for (auto& event : events) event();
}

void SimAdNetwork::Load(const AdUnitId& id, Kind kind) {
  Unit& unit = units_[id];
  unit.kind = kind;
  // Counts requests, not loads: one that fails for lack of initialisation or finds the unit busy
  // is counted too.
  ++unit.loadRequests;
  if (!initialized_) {
    LoadFailed(id, kind, {kNotInitialized, "SDK not initialised"});
    return;
  }
  if (unit.state != State::Idle) return;  // already loading or loaded
  unit.state = State::Loading;
  unit.remaining = options_.loadDelaySeconds;
}

bool SimAdNetwork::IsReady(const AdUnitId& id, Kind kind) const {
  auto it = units_.find(id);
  // The kind must match as well, so a unit loaded as rewarded is not ready as an interstitial.
  return it != units_.end() && it->second.kind == kind && it->second.state == State::Ready;
}

void SimAdNetwork::Show(const AdUnitId& id, Kind kind) {
  if (showing_) return DisplayFailed(id, kind, {kAlreadyShowing, "another ad is showing"});
  // Checking first also means that units_[id] below finds an existing entry and does not create
  // one.
  if (!IsReady(id, kind)) return DisplayFailed(id, kind, {kNotReady, "ad not ready"});
  Unit& unit = units_[id];
  unit.state = State::Idle;  // a loaded ad is used up by showing it
  if (failNextDisplay_) {
    // The forced failure is spent on the first showing that gets this far; calls refused above
    // leave it armed. The ad is already used up, so the unit must be loaded again.
    failNextDisplay_ = false;
    return DisplayFailed(id, kind, {kDisplayFailed, "display failed"});
  }
  ++unit.showings;
  // A rewarded length of 0 counts as set; only a negative one, such as the default -1, falls back
  // to showSeconds.
  const double length =
      kind == Kind::Rewarded && options_.rewardedShowSeconds >= 0 ? options_.rewardedShowSeconds : options_.showSeconds;
  showing_ = Showing{id, kind, length, length};
  if (kind == Kind::Interstitial) {
    Post([this, id] { if (interstitialEvents_.displayed) interstitialEvents_.displayed(id); });
  } else {
    Post([this, id] { if (rewardedEvents_.displayed) rewardedEvents_.displayed(id); });
  }
}

void SimAdNetwork::ClickShowingAd() {
  // The click leaves the showing and its countdown as they are.
  if (!showing_ || showing_->kind != Kind::Rewarded) return;
  Post([this, id = showing_->unit] { if (rewardedEvents_.clicked) rewardedEvents_.clicked(id); });
}

void SimAdNetwork::EndShowing(bool watchedToEnd) {
  if (!showing_) return;
  // Copied because the reset destroys the original, whose unit the events below still need. With
  // the showing already cleared, a handler for the end of this ad can show the next one.
  const Showing done = *showing_;
  showing_.reset();
  if (done.kind == Kind::Interstitial) {
    Post([this, id = done.unit] { if (interstitialEvents_.hidden) interstitialEvents_.hidden(id); });
    return;
  }
  if (watchedToEnd && options_.grantsRewards) {
    AdReward reward = options_.reward;
    if (!options_.receiptKey.empty()) {
      // A reward id unique to this network instance and moment, as a real network's
      // transaction id is.
      const auto now = static_cast<std::int64_t>(std::time(nullptr));
      // Drawing from random_ moves on the sequence that Fills uses, so turning receipts on changes
      // later fill results for the same seed.
      const std::string rewardId = std::to_string(now) + "-" + std::to_string(random_()) + "-" +
                                   std::to_string(++rewardsGranted_);
      reward.receipt = SignRewardReceipt(options_.receiptKey, rewardId, userId_, now);
    }
    Post([this, id = done.unit, reward = std::move(reward)] {
      if (rewardedEvents_.rewardReceived) rewardedEvents_.rewardReceived(id, reward);
    });
  }
  // Posted after the reward, so the game hears of the reward before the ad is reported hidden.
  Post([this, id = done.unit] { if (rewardedEvents_.hidden) rewardedEvents_.hidden(id); });
}

void SimAdNetwork::Loaded(const AdUnitId& id, Kind kind) {
  if (kind == Kind::Interstitial) {
    Post([this, id] { if (interstitialEvents_.loaded) interstitialEvents_.loaded(id); });
  } else {
    Post([this, id] { if (rewardedEvents_.loaded) rewardedEvents_.loaded(id); });
  }
}

void SimAdNetwork::LoadFailed(const AdUnitId& id, Kind kind, AdError error) {
  if (kind == Kind::Interstitial) {
    Post([this, id, error] { if (interstitialEvents_.loadFailed) interstitialEvents_.loadFailed(id, error); });
  } else {
    Post([this, id, error] { if (rewardedEvents_.loadFailed) rewardedEvents_.loadFailed(id, error); });
  }
}

void SimAdNetwork::DisplayFailed(const AdUnitId& id, Kind kind, AdError error) {
  if (kind == Kind::Interstitial) {
    Post([this, id, error] { if (interstitialEvents_.displayFailed) interstitialEvents_.displayFailed(id, error); });
  } else {
    Post([this, id, error] { if (rewardedEvents_.displayFailed) rewardedEvents_.displayFailed(id, error); });
  }
}

void SimAdNetwork::CreateBanner(const AdUnitId& unit, BannerPosition position) {
  // Creating a banner again for the same unit starts it over: hidden, with background 0.
  banners_[unit] = Banner{position, 0, false};
}

void SimAdNetwork::SetBannerBackgroundColor(const AdUnitId& unit, AdColor color) {
  if (auto it = banners_.find(unit); it != banners_.end()) it->second.background = color;
}

void SimAdNetwork::ShowBanner(const AdUnitId& unit) {
  if (auto it = banners_.find(unit); it != banners_.end()) it->second.visible = true;
}

void SimAdNetwork::HideBanner(const AdUnitId& unit) {
  if (auto it = banners_.find(unit); it != banners_.end()) it->second.visible = false;
}

// Null when no banner was created for the unit. The pointer leads into the map, so later changes
// to the banner show through it.
const SimAdNetwork::Banner* SimAdNetwork::FindBanner(const AdUnitId& unit) const {
  auto it = banners_.find(unit);
  return it == banners_.end() ? nullptr : &it->second;
}

int SimAdNetwork::LoadRequests(const AdUnitId& unit) const {
  auto it = units_.find(unit);
  return it == units_.end() ? 0 : it->second.loadRequests;
}

int SimAdNetwork::Showings(const AdUnitId& unit) const {
  auto it = units_.find(unit);
  return it == units_.end() ? 0 : it->second.showings;
}

}  // namespace jollop::platform::sim
