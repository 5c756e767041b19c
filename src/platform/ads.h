#pragma once
// The ad-mediation SDK: one banner, interstitial and rewarded units by unit id, their
// events, and the privacy flags. Every event is delivered on the main thread from the
// frame loop, never from inside the call that caused it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace jollop::platform {

using AdUnitId = std::string;

struct AdError {
  int code = 0;
  std::string message;
};

struct AdReward {
  std::string label;
  int amount = 0;
  // The network's signed receipt of this reward, for the game server to verify (empty
  // when the network signs none).
  std::string receipt = {};
};

enum class BannerPosition { TopCenter, BottomCenter };

// 0xRRGGBBAA
using AdColor = std::uint32_t;
inline constexpr AdColor kOpaqueBlack = 0x000000ffu;

struct InterstitialEvents {
  std::function<void(const AdUnitId&)> loaded = nullptr;
  std::function<void(const AdUnitId&, const AdError&)> loadFailed = nullptr;
  std::function<void(const AdUnitId&)> displayed = nullptr;
  std::function<void(const AdUnitId&, const AdError&)> displayFailed = nullptr;
  std::function<void(const AdUnitId&)> hidden = nullptr;
};

struct RewardedEvents {
  std::function<void(const AdUnitId&)> loaded = nullptr;
  std::function<void(const AdUnitId&, const AdError&)> loadFailed = nullptr;
  std::function<void(const AdUnitId&)> displayed = nullptr;
  std::function<void(const AdUnitId&, const AdError&)> displayFailed = nullptr;
  std::function<void(const AdUnitId&)> clicked = nullptr;
  std::function<void(const AdUnitId&)> hidden = nullptr;
  // The player earned the reward; comes before `hidden` of the same showing.
  std::function<void(const AdUnitId&, const AdReward&)> rewardReceived = nullptr;
};

class AdMediation {
 public:
  virtual ~AdMediation() = default;

  // Starts the SDK with its key; `initialized` runs once the SDK is ready.
  virtual void Initialize(std::string_view sdkKey, std::function<void()> initialized) = 0;
  virtual bool IsInitialized() const = 0;

  // Privacy flags; the SDK applies them to every later request.
  virtual void SetHasUserConsent(bool consent) = 0;
  virtual void SetIsAgeRestrictedUser(bool ageRestricted) = 0;
  virtual void SetDoNotSell(bool doNotSell) = 0;

  virtual void CreateBanner(const AdUnitId& unit, BannerPosition position) = 0;
  virtual void SetBannerBackgroundColor(const AdUnitId& unit, AdColor color) = 0;
  virtual void ShowBanner(const AdUnitId& unit) = 0;
  virtual void HideBanner(const AdUnitId& unit) = 0;

  // Replaces the interstitial event handlers (one set for all interstitial units).
  virtual void SetInterstitialEvents(InterstitialEvents events) = 0;
  virtual void LoadInterstitial(const AdUnitId& unit) = 0;
  virtual bool IsInterstitialReady(const AdUnitId& unit) const = 0;
  virtual void ShowInterstitial(const AdUnitId& unit) = 0;

  // Replaces the rewarded event handlers (one set for all rewarded units).
  virtual void SetRewardedEvents(RewardedEvents events) = 0;
  virtual void LoadRewardedAd(const AdUnitId& unit) = 0;
  virtual bool IsRewardedAdReady(const AdUnitId& unit) const = 0;
  virtual void ShowRewardedAd(const AdUnitId& unit) = 0;
  // The player's id on the game server, which the network puts into its signed reward
  // receipts (networks without server-side verification ignore it).
  virtual void SetUserId(std::string_view userId) { (void)userId; }
};

}  // namespace jollop::platform
