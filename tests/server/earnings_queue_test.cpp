// The game's queue of earnings waiting for the server, on the real file store, and the
// wallets that fill it.
#include "server/earnings_queue.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "data/data_fixture.h"
#include "engine/headless_host.h"
#include "progress/models/wallets.h"

namespace jollop::server {
namespace {

class EarningsQueueTest : public jollop::testing::DataWorld {
 protected:
  void SetUp() override {
    DataWorld::SetUp();
    profile = &Start().MainProfile();  // 500 coins, 12.5 dollars
  }
  engine::HeadlessHost h{{1080, 1920, ""}};
  data::Profile* profile = nullptr;
};

TEST_F(EarningsQueueTest, WalletCreditsAndSpendsAreQueuedWithTheirKindAndSurviveARestart) {
  EarningsQueue& queue = EarningsQueue::Instance();
  progress::CoinsSystem coins;
  progress::DollarsSystem dollars;
  queue.Expect("level", 12, 3);
  coins.BuyCoins(120);
  queue.NoteReceipt("r1.x.u.1.sig");
  queue.Expect("dollar", 12);
  dollars.BuyDollars(10);
  coins.SpendCoins(1000);  // more than the balance: only what was there is spent
  coins.BuyCoins(5);       // no kind announced, no advert: a booster award

  struct Expected {
    const char* kind;
    int coins;
    float dollars;
    std::optional<int> level, stars;
    const char* receipt;
  };
  const std::vector<Expected> expected = {{"level", 120, 0, 12, 3, ""},
                                          {"dollar", 0, 10, 12, std::nullopt, "r1.x.u.1.sig"},
                                          {"spend", -620, 0, std::nullopt, std::nullopt, ""},
                                          {"booster", 5, 0, std::nullopt, std::nullopt, ""}};
  // A new launch reads the same records back from the file.
  EarningsQueue::ResetInstance();
  const auto pending = EarningsQueue::Instance().Pending();
  ASSERT_EQ(pending.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(pending[i].kind, expected[i].kind) << i;
    EXPECT_EQ(pending[i].coins, expected[i].coins) << i;
    EXPECT_FLOAT_EQ(pending[i].dollars, expected[i].dollars) << i;
    EXPECT_EQ(pending[i].level, expected[i].level) << i;
    EXPECT_EQ(pending[i].stars, expected[i].stars) << i;
    EXPECT_EQ(pending[i].receipt, expected[i].receipt) << i;
    EXPECT_EQ(pending[i].id.size(), 32u);
  }
  EXPECT_NE(pending[0].id, pending[1].id);
  EXPECT_EQ(EarningsQueue::Instance().PendingCoins(), 120 - 620 + 5);
  EXPECT_FLOAT_EQ(EarningsQueue::Instance().PendingDollars(), 10);

  // What the server is done with goes, the rest stays, also on disk.
  EarningsQueue::Instance().Forget({pending[0].id, pending[2].id, "unknown-id"});
  EarningsQueue::ResetInstance();
  const auto left = EarningsQueue::Instance().Pending();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].id, pending[1].id);
  EXPECT_EQ(left[1].id, pending[3].id);
  const auto json = nlohmann::json::parse(EarningsQueue::Instance().PendingJson());
  EXPECT_EQ(json[0]["Kind"], "dollar");
  EXPECT_EQ(json[0]["Receipt"], "r1.x.u.1.sig");
}

TEST_F(EarningsQueueTest, AnUnreadableQueueFileStartsANewQueue) {
  files->CreateDirectory(files->DataPath() + "/earnings");
  ASSERT_TRUE(files->WriteAllText(files->DataPath() + EarningsQueue::kRelativePath, "{not json"));
  EXPECT_TRUE(EarningsQueue::Instance().Pending().empty());
  EarningsQueue::Instance().Earned(3, 0);
  EarningsQueue::ResetInstance();
  EXPECT_EQ(EarningsQueue::Instance().Pending().size(), 1u);
}

}  // namespace
}  // namespace jollop::server
