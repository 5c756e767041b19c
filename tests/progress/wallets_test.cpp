/*
 * Checks that coin and dollar changes reach the save file, the event manager and direct
 * subscribers in a fixed order, and that booster stock lives in preference keys. The fixture
 * starts the game data, then has two event listeners write each balance change as text into one
 * vector. The coin test adds its subscriber's lines to the same vector, so a single comparison
 * covers values and order together. Balances are floored at zero and capped at the int limit, and
 * the tests pin the intermediate steps as well as the results.
 */
#include "progress/models/wallets.h"

#include <gtest/gtest.h>

#include "data/data_fixture.h"
#include "data/saves/json_util.h"
#include "progress/models/booster_model.h"

namespace jollop::progress {
namespace {

using framework::OrraEventHandler;
using framework::OrraEventManager;
using framework::OrraEventType;
using framework::ValueChangedArgs;

class Wallets : public jollop::testing::DataWorld {
 protected:
  // The listeners are added after Start, so changes announced while the data loads are not
  // recorded.
  void SetUp() override {
    DataWorld::SetUp();
    profile = &Start().MainProfile();  // 500 coins, 12.5 dollars, version 4
    OrraEventManager::Instance().AddListener(
        OrraEventType::CoinChanged, OrraEventHandler::Make(this, nullptr, [this](const std::any& a) {
          // any_cast needs the exact payload type and throws on another one: int arguments for
          // coins, float for dollars.
          auto args = std::any_cast<ValueChangedArgs<int>>(a);
          events.push_back("coin " + std::to_string(args.startValue) + "->" + std::to_string(args.endValue));
        }));
    OrraEventManager::Instance().AddListener(
        OrraEventType::MoneyChanged, OrraEventHandler::Make(this, nullptr, [this](const std::any& a) {
          auto args = std::any_cast<ValueChangedArgs<float>>(a);
          events.push_back("dollar " + fmt(args.startValue) + "->" + fmt(args.endValue));
        }));
  }
  // Prints a float as the save file does. A plain widening of 12.3f to double would print
  // 12.300000190734863, and zero keeps its fraction as 0.0.
  static std::string fmt(float v) { return nlohmann::json(data::ShortestDouble(v)).dump(); }

  data::Profile* profile = nullptr;
  std::vector<std::string> events;
};

TEST_F(Wallets, CoinsAreSavedAnnouncedThenToldToListeners) {
  CoinsSystem coins;
  // Only the address matters: it identifies the subscriber to Unsubscribe.
  int owner = 0;
  coins.Subscribe(&owner, [&](int balance) {
    events.push_back("listener " + std::to_string(balance));
    // The balance is on disk before the listeners hear of it.
    EXPECT_NE(ReadSave("Profile_1").find("\"coin\":" + std::to_string(balance) + ","), std::string::npos);
  });
  EXPECT_TRUE(events.empty());  // subscribing calls nothing
  coins.BuyCoins(25);
  coins.SpendCoins(600);  // more than owned: floored at 0 by a second write
  // 500 + 25 = 525, then 525 - 600 = -75, then 0. The event manager sees the negative step, while
  // the subscriber hears once per call, with the final balance.
  EXPECT_EQ(events, (std::vector<std::string>{"coin 500->525", "listener 525", "coin 525->-75", "coin -75->0",
                                              "listener 0"}));
  EXPECT_EQ(profile->Coin(), 0);
  EXPECT_EQ(profile->Version(), 7);  // three saves
  coins.Unsubscribe(&owner);
  // The event listener is still registered, so the last entry is its line and not "listener 1".
  coins.BuyCoins(1);
  EXPECT_EQ(events.back(), "coin 0->1");
}

TEST_F(Wallets, DollarsFloorAtZero) {
  DollarsSystem dollars;
  std::vector<float> heard;
  int owner = 0;
  dollars.Subscribe(&owner, [&](float balance) { heard.push_back(balance); });
  dollars.BuyDollars(10.0f);
  dollars.SpendCoins(5);
  dollars.SpendCoins(100);
  EXPECT_EQ(heard, (std::vector<float>{22.5f, 17.5f, 0.0f}));
  // A spend writes twice even when nothing needs flooring, hence 17.5->17.5; a purchase writes
  // once.
  EXPECT_EQ(events, (std::vector<std::string>{"dollar 12.5->22.5", "dollar 22.5->17.5", "dollar 17.5->17.5",
                                              "dollar 17.5->-82.5", "dollar -82.5->0.0"}));
  EXPECT_NE(ReadSave("Profile_1").find("\"dollar\":0.0,"), std::string::npos);
}

TEST(DollarsFormat, TwoDecimals) {
  // The float nearest to 10.005 lies slightly above it, so it rounds up to 10.01.
  for (auto [value, text] : {std::pair{12.3f, "12.30"}, {7.0f, "7.00"}, {0.0f, "0.00"}, {10.005f, "10.01"}, {1234.5f, "1234.50"}})
    EXPECT_EQ(DollarsSystem::Format(value), text) << value;
}

TEST_F(Wallets, HugeAmountsSaturateInsteadOfOverflowing) {
  CoinsSystem coins;
  coins.BuyCoins(std::numeric_limits<int>::max());
  EXPECT_EQ(profile->Coin(), std::numeric_limits<int>::max());
  // Spending the lowest int amounts to adding 2147483648, which does not fit an int, so the
  // balance stays at the maximum.
  coins.SpendCoins(std::numeric_limits<int>::min());
  EXPECT_EQ(profile->Coin(), std::numeric_limits<int>::max());
}

TEST_F(Wallets, BoosterStockFollowsItsPreferenceKeys) {
  prefs->SetInt("num_boosters_2", 3);
  BoosterModel boosters;
  std::vector<int> changed;
  int owner = 0;
  boosters._OnBoosterCountChangeHandler.Subscribe(&owner, [&](int type) { changed.push_back(type); });
  EXPECT_EQ(boosters.GetBoosterCountByType(2), 3);
  EXPECT_EQ(boosters.GetBoosterCountByType(0), 0);
  boosters.SetBoosterCountByType(0, 5);
  boosters.UseBoosterCountByType(2);
  EXPECT_EQ(prefs->GetInt("num_boosters_0"), 5);
  EXPECT_EQ(prefs->GetInt("num_boosters_2"), 2);
  EXPECT_EQ(changed, (std::vector<int>{0, 2}));
  // The model also takes enum values and uses their position: Dynamite is 2, ColorBomb is 3.
  enum class Kind { HorizontalBomb, VerticalBomb, Dynamite, ColorBomb };
  EXPECT_EQ(boosters.GetBoosterCountByType(Kind::Dynamite), 2);
  // A stored count at the bottom of the range does not wrap round to a full stock.
  prefs->SetInt("num_boosters_1", std::numeric_limits<int>::min());
  boosters.UseBoosterCountByType(1);
  EXPECT_EQ(prefs->GetInt("num_boosters_1"), std::numeric_limits<int>::min());
  prefs->SetInt("num_boosters_3", 9);  // written elsewhere: still agrees
  EXPECT_EQ(boosters.GetBoosterCountByType(Kind::ColorBomb), 9);

  log.lines.clear();
  // Types run from 0 to 3. Outside that range a read gives 0 and a write stores nothing and
  // notifies nobody; both log an error.
  EXPECT_EQ(boosters.GetBoosterCountByType(4), 0);
  boosters.SetBoosterCountByType(-1, 7);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"error: 炸弹索引不正确：4", "error: 炸弹索引不正确：-1"}));
  EXPECT_FALSE(prefs->HasKey("num_boosters_-1"));
  EXPECT_EQ(changed.size(), 3u);  // the two above and the one at the bottom of the range
}

}  // namespace
}  // namespace jollop::progress
