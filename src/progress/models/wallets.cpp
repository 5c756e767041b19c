#include "progress/models/wallets.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "data/tables/game_data.h"
#include "server/earnings_queue.h"

namespace jollop::progress {
namespace {

data::Profile& TheProfile() { return data::GameData::Instance().MainProfile(); }

int SaturatingAdd(int a, int b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

void CoinsSystem::BuyCoins(int amount) {
  data::Profile& profile = TheProfile();
  const int before = profile.Coin();
  profile.SetCoin(SaturatingAdd(profile.Coin(), amount));
  // The server credits what the game earned from this record, at the next sync.
  server::EarningsQueue::Instance().Earned(profile.Coin() - before, 0);
  onCoinsUpdated.Invoke(profile.Coin());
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

std::string DollarsSystem::Format(float dollars) { return fmt::format("{:.2f}", dollars); }

void DollarsSystem::BuyDollars(float amount) {
  data::Profile& profile = TheProfile();
  profile.SetDollar(profile.Dollar() + amount);
  server::EarningsQueue::Instance().Earned(0, amount);
  onDollarsUpdated.Invoke(profile.Dollar());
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
