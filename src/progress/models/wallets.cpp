#include "progress/models/wallets.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "data/tables/game_data.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "server/earnings_queue.h"

namespace jollop::progress {
namespace {

data::Profile& TheProfile() { return data::GameData::Instance().MainProfile(); }

int SaturatingAdd(int a, int b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

void CoinsSystem::BuyCoins(int amount) { BuyCoinsOnce(amount, {}); }

bool CoinsSystem::BuyCoinsOnce(int amount, std::string_view offerId) {
  data::Profile& profile = TheProfile();
  if (profile.Credited(offerId)) return false;
  const int before = profile.Coin();
  const int after = SaturatingAdd(before, amount);
  // The server credits what the game earned from this record, at the next sync. It is
  // queued before the balance is saved: a game that ends between the two is credited by the
  // server (and the local balance put right at that sync) rather than losing the coins there.
  server::EarningsQueue::Instance().Earned(after - before, 0, offerId.substr(0, offerId.find('@')));
  profile.SetCoin(after, offerId);
  onCoinsUpdated.Invoke(profile.Coin());
  return true;
}

void CoinsSystem::SpendCoins(int amount) {
  data::Profile& profile = TheProfile();
  const int before = profile.Coin();
  profile.SetCoin(SaturatingAdd(profile.Coin(), amount == std::numeric_limits<int>::min()
                                                    ? std::numeric_limits<int>::max()
                                                    : -amount));
  profile.SetCoin(std::max(0, profile.Coin()));
  server::EarningsQueue::Instance().Spent(before - profile.Coin(), 0);
  onCoinsUpdated.Invoke(profile.Coin());
}

bool CoinsSystem::SpendCoinsOnce(int amount, std::string_view purchaseId) {
  data::Profile& profile = TheProfile();
  if (profile.Credited(purchaseId)) return false;
  const int before = profile.Coin();
  const int after = std::max(0, SaturatingAdd(before, amount == std::numeric_limits<int>::min()
                                                         ? std::numeric_limits<int>::max()
                                                         : -amount));
  // Queued before the balance is saved, under the purchase's id: a game that ends between
  // the two queues it once more at the next start, which the id makes a no-op.
  server::EarningsQueue::Instance().Spent(before - after, 0, purchaseId);
  profile.SetCoin(after, purchaseId);
  onCoinsUpdated.Invoke(profile.Coin());
  return true;
}

namespace {
std::string PurchaseId(int number) { return "purchase-" + std::to_string(number); }
}  // namespace

void CoinsSystem::BuyWithCoins(int cost, const std::vector<std::pair<std::string, int>>& goods) {
  platform::Preferences& prefs = platform::Prefs();
  const int number = SaturatingAdd(prefs.GetInt(kPurchaseNumberKey, 0), 1);
  platform::Preferences::IntValues values = goods;
  values.emplace_back(kPurchaseNumberKey, number);
  values.emplace_back(kPurchaseDueKey, std::max(0, cost));
  prefs.SetInts(values);
  SpendCoinsOnce(cost, PurchaseId(number));
  prefs.SetInt(kPurchaseDueKey, 0);
}

void CoinsSystem::SettleUnfinishedPurchase(CoinsSystem& coins) {
  platform::Preferences& prefs = platform::Prefs();
  const int due = prefs.GetInt(kPurchaseDueKey, 0);
  if (due <= 0) return;
  const int number = prefs.GetInt(kPurchaseNumberKey, 0);
  if (coins.SpendCoinsOnce(due, PurchaseId(number)))
    platform::LogInfo("purchase " + std::to_string(number) + " was delivered when the game last ended; its " +
                      std::to_string(due) + " coins are spent now");
  prefs.SetInt(kPurchaseDueKey, 0);
}

std::string DollarsSystem::Format(float dollars) { return fmt::format("{:.2f}", dollars); }

void DollarsSystem::BuyDollars(float amount) { BuyDollarsOnce(amount, {}); }

bool DollarsSystem::BuyDollarsOnce(float amount, std::string_view offerId) {
  data::Profile& profile = TheProfile();
  if (profile.Credited(offerId)) return false;
  // Queued first, as for coins.
  server::EarningsQueue::Instance().Earned(0, amount, offerId.substr(0, offerId.find('@')));
  profile.SetDollar(profile.Dollar() + amount, offerId);
  onDollarsUpdated.Invoke(profile.Dollar());
  return true;
}

void DollarsSystem::SpendCoins(int amount) {
  data::Profile& profile = TheProfile();
  const float before = profile.Dollar();
  profile.SetDollar(profile.Dollar() - static_cast<float>(amount));
  profile.SetDollar(std::max(0.0f, profile.Dollar()));
  server::EarningsQueue::Instance().Spent(0, before - profile.Dollar());
  onDollarsUpdated.Invoke(profile.Dollar());
}

}  // namespace jollop::progress
