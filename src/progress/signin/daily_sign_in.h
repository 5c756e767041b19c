#pragma once
// The daily sign-in's rules on the claim timer "daily_reward": how many day slots show as
// claimed, which slot may be claimed now, and what a claim pays. The state lives in the
// timer's stored values; this class keeps none of its own.
//
// Beyond the timer's own rules: a last claim stamped later than now (the device clock was
// turned back) makes nothing claimable until the clock has passed it by a full period, so
// turning the clock back never pays an extra day. After the last day slot has been claimed
// the streak starts again at day 1.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "server/claim_timer_helper.h"

namespace jollop::progress {

class DailySignIn {
 public:
  static constexpr std::string_view kTimerName = "daily_reward";

  struct State {
    int claimedDays = 0;      // slots 0 .. claimedDays - 1 show as claimed
    int claimableSlot = -1;   // the slot that may be claimed now, or -1
  };
  struct ClaimResult {
    bool claimed = false;       // false: nothing was claimable, nothing changed
    int day = 0;                // the streak's length after the claim (1-based day)
    bool pays = false;          // the pressed day was the claimed one
    std::optional<int> coins;   // that day's sign-in row, when the table has it
  };

  // `timer` must outlive this object; `now` is the clock the timer reads.
  DailySignIn(server::ClaimTimerObject& timer, server::ClaimClock now, int dayCount);
  // The "daily_reward" timer of ClaimTimerHelper on its clock, or nothing (logged) when
  // the claim-timer table does not define it.
  static std::optional<DailySignIn> FromHelper(int dayCount);

  // Refreshes the timer (restarting a streak that has run through every slot).
  State Open();
  // The press of day button `days` (1-based): claims the period when something is
  // claimable; the reward is paid only when `days` is the day claimed. `creditFirst`, when
  // given, gets the day's coins and the claim's offer id before the claim is stored; it
  // pays them through the wallet with that id (CoinsSystem::BuyCoinsOnce).
  ClaimResult ClaimDay(int days, const std::function<void(int coins, const std::string& offerId)>& creditFirst = {});
  bool Claimable() const;
  // What the wallet records with the day's coins, in the same save, for a claim of the
  // period after the last stored claim made at `claimTime`: the offer id "signin-" + last
  // claim time, and "@" + claimTime.
  std::string OfferId(int claimTime) const;

  // The coins of 0-based day `dayIndex` from the sign-in table.
  static std::optional<int> CoinsForDay(int dayIndex);

  int dayCount() const { return dayCount_; }
  server::ClaimTimerObject& timer() { return *timer_; }

 private:
  void Refresh();
  // A day paid whose claim a game that ended right after did not store: claimed now as the
  // claim would have been at the payment.
  void SettlePaidClaim();

  server::ClaimTimerObject* timer_;
  server::ClaimClock now_;
  int dayCount_;
};

}  // namespace jollop::progress
