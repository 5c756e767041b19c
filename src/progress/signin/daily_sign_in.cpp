#include "progress/signin/daily_sign_in.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "data/tables/game_data.h"
#include "platform/log.h"
#include "platform/platform.h"

namespace jollop::progress {

DailySignIn::DailySignIn(server::ClaimTimerObject& timer, server::ClaimClock now, int dayCount)
    : timer_(&timer), now_(std::move(now)), dayCount_(std::max(dayCount, 1)) {}

std::optional<DailySignIn> DailySignIn::FromHelper(int dayCount) {
  auto& helper = server::ClaimTimerHelper::Instance();
  server::ClaimTimerObject* timer = helper.GetClaimTimer(kTimerName);
  if (!timer) {
    platform::LogError("daily sign-in: the claim timer table has no \"daily_reward\" timer");
    return std::nullopt;
  }
  return DailySignIn(*timer, [&helper] { return helper.Now(); }, dayCount);
}

bool DailySignIn::Claimable() const { return timer_->IsReady() && now_() >= timer_->lastTimeStamp; }

namespace {
std::string OfferOf(int lastClaim) { return "signin-" + std::to_string(lastClaim); }
}  // namespace

std::string DailySignIn::OfferId(int claimTime) const {
  return OfferOf(timer_->lastTimeStamp) + "@" + std::to_string(claimTime);
}

void DailySignIn::SettlePaidClaim() {
  // The day's coins are paid first and the claim stored right after; a game that ended
  // between the two left the payment on record in the profile. The claim follows it now, as
  // of the payment's time, so the periods since count as they would have; the day is not
  // offered (or paid) again.
  const data::GameData& game = data::GameData::Instance();
  if (game.profileList.empty()) return;
  const auto paid = game.MainProfile().CreditDetail(OfferOf(platform::Prefs().GetInt(timer_->keyTimeStamp)));
  if (!paid) return;
  int paidAt = 0;
  const char* first = paid->data();
  const char* last = paid->data() + paid->size();
  if (paid->empty() || std::from_chars(first, last, paidAt).ptr != last) paidAt = now_();
  platform::LogInfo("daily sign-in: the day was paid when the game last ended; its claim is stored now");
  timer_->Refresh(paidAt);
  if (timer_->ContinuePeriods() >= dayCount_) {
    platform::Prefs().SetInt(timer_->keyContinuePeriods, 0);
    timer_->Refresh(paidAt);
  }
  timer_->Claim(/*forceClaim=*/true, paidAt);
}

void DailySignIn::Refresh() {
  SettlePaidClaim();
  timer_->Refresh();
  if (timer_->IsReady() && now_() < timer_->lastTimeStamp)
    platform::LogWarning("daily sign-in: the clock is behind the last claim; nothing to claim until a period after it");
  if (Claimable() && timer_->ContinuePeriods() >= dayCount_) {
    // Every slot of the streak is claimed: the next claim is day 1 again.
    platform::Prefs().SetInt(timer_->keyContinuePeriods, 0);
    timer_->Refresh();
  }
}

DailySignIn::State DailySignIn::Open() {
  Refresh();
  State state;
  state.claimedDays = std::clamp(timer_->ContinuePeriods(), 0, dayCount_);
  if (Claimable()) state.claimableSlot = state.claimedDays;
  return state;
}

DailySignIn::ClaimResult DailySignIn::ClaimDay(int days,
                                               const std::function<void(int coins, const std::string& offerId)>& creditFirst) {
  ClaimResult result;
  Refresh();
  if (!Claimable()) {
    platform::LogInfo("daily sign-in: nothing to claim in this period");
    return result;
  }
  // A claim adds one day to the streak. The day's coins are stored before the claim, with the
  // claim's id (see Refresh): a game that ends between the two is claimed at the next open,
  // never claimed and unpaid, never paid twice.
  const int day = timer_->ContinuePeriods() + 1;
  result.pays = days == day;
  if (result.pays) result.coins = CoinsForDay(day - 1);
  const int claimTime = now_();
  if (result.coins && creditFirst) creditFirst(*result.coins, OfferId(claimTime));
  timer_->Claim(/*forceClaim=*/true, claimTime);
  result.claimed = true;
  result.day = timer_->ContinuePeriods();
  return result;
}

std::optional<int> DailySignIn::CoinsForDay(int dayIndex) {
  const auto& days = data::GameData::Instance().signInDataDictionary;
  auto it = days.find(std::to_string(dayIndex));
  if (it == days.end() || !it->second) return std::nullopt;
  return it->second->coin;
}

}  // namespace jollop::progress
