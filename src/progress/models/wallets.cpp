#include "progress/models/wallets.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "data/tables/game_data.h"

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
  profile.SetCoin(SaturatingAdd(profile.Coin(), amount));
  onCoinsUpdated.Invoke(profile.Coin());
}

void CoinsSystem::SpendCoins(int amount) {
  data::Profile& profile = TheProfile();
  profile.SetCoin(SaturatingAdd(profile.Coin(), amount == std::numeric_limits<int>::min()
                                                    ? std::numeric_limits<int>::max()
                                                    : -amount));
  profile.SetCoin(std::max(0, profile.Coin()));
  onCoinsUpdated.Invoke(profile.Coin());
}

std::string DollarsSystem::Format(float dollars) { return fmt::format("{:.2f}", dollars); }

void DollarsSystem::BuyDollars(float amount) {
  data::Profile& profile = TheProfile();
  profile.SetDollar(profile.Dollar() + amount);
  onDollarsUpdated.Invoke(profile.Dollar());
}

void DollarsSystem::SpendCoins(int amount) {
  data::Profile& profile = TheProfile();
  profile.SetDollar(profile.Dollar() - static_cast<float>(amount));
  profile.SetDollar(std::max(0.0f, profile.Dollar()));
  onDollarsUpdated.Invoke(profile.Dollar());
}

}  // namespace jollop::progress
