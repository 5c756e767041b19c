#pragma once
// The two wallets over the profile's balances. Every change is a property write of the
// profile (saved at once and announced on the event bus as CoinChanged / MoneyChanged),
// after which the wallet's own listeners get the new balance. Balances never go below 0
// through the wallets; callers check affordability before spending.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "progress/models/listener_list.h"

namespace jollop::data { class Profile; }

namespace jollop::progress {

class CoinsSystem {
 public:
  // Coin += amount (saturating at the int range), then the listeners.
  void BuyCoins(int amount);
  // The payment of one offer: as BuyCoins, with `offerId` stored in the same save as the
  // new balance. An offer already paid pays nothing (false), so an offer whose own flag was
  // not stored yet when the game ended is never paid twice. An '@' and a detail after the
  // id are kept with it in the profile (Profile::CreditDetail); the earning record takes the
  // id alone.
  bool BuyCoinsOnce(int amount, std::string_view offerId);
  // Coin -= amount, then Coin = max(0, Coin): two writes, two saves, two events.
  void SpendCoins(int amount);
  // The payment for one purchase: Coin = max(0, Coin - amount) with `purchaseId` stored in
  // the same save (as BuyCoinsOnce stores an offer's id). A purchase already paid for
  // pays nothing (false).
  bool SpendCoinsOnce(int amount, std::string_view purchaseId);
  // Buys goods kept in the preferences (a booster pack's new stock) for `cost` coins, so
  // that a game ending at any moment neither loses the coins nor gives the goods free:
  // the goods and a note of the payment due are stored in one step, the coins are spent
  // with the purchase's id, then the note is cleared. SettleUnfinishedPurchase, at the next
  // start, pays what a game that ended between those steps still owed.
  void BuyWithCoins(int cost, const std::vector<std::pair<std::string, int>>& goods);
  static void SettleUnfinishedPurchase(CoinsSystem& coins);
  // The purchase counter and the cost still due for the last purchase (0 when paid).
  static constexpr std::string_view kPurchaseNumberKey = "coin_purchase_number";
  static constexpr std::string_view kPurchaseDueKey = "coin_purchase_due";
  void Subscribe(const void* owner, ListenerList<int>::Callback callback) {
    onCoinsUpdated.Subscribe(owner, std::move(callback));
  }
  void Unsubscribe(const void* owner) { onCoinsUpdated.Unsubscribe(owner); }

  ListenerList<int> onCoinsUpdated;
};

class DollarsSystem {
 public:
  // A dollar balance as shown everywhere: two decimals ("12.30", "7.00").
  static std::string Format(float dollars);

  void BuyDollars(float amount);
  // As CoinsSystem::BuyCoinsOnce.
  bool BuyDollarsOnce(float amount, std::string_view offerId);
  // Dollar -= amount, then Dollar = max(0, Dollar); the name is the wallets' shared one.
  void SpendCoins(int amount);
  void Subscribe(const void* owner, ListenerList<float>::Callback callback) {
    onDollarsUpdated.Subscribe(owner, std::move(callback));
  }
  void Unsubscribe(const void* owner) { onDollarsUpdated.Unsubscribe(owner); }

  ListenerList<float> onDollarsUpdated;
};

}  // namespace jollop::progress
