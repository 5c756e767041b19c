// The simulated ad network's signed reward receipts, checked by the server's verifier.
#include <gtest/gtest.h>

#include "earnings.h"
#include "platform/stand_ins/reward_receipt.h"
#include "platform/stand_ins/sim_ad_network.h"

namespace jollop::gameserver {
namespace {

using platform::sim::SimAdNetwork;

// Checks the simulated network's receipts from the hash up to the server's verdict. The first test
// pins SHA-256 and HMAC to known results, so a failure in the second points to the receipt rather
// than the hash. The second plays two rewarded adverts and hands the receipts to VerifyAdReceipt,
// which must be given the key the network signed with.
TEST(RewardReceipt, TheNetworksHashAndHmacMatchTheStandardVectors) {
  struct Case {
    bool hmac;
    std::string key, data, expected;
  };
  // The lengths cover different paths: 1000 bytes are 15 full blocks of 64 and 40 bytes more, and
  // a key of 131 bytes is longer than a block, so HMAC hashes it first.
  const std::vector<Case> cases = {
      {false, "", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},  // SHA-256
      {false, "", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {false, "", std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
      {true, "Jefe", "what do ya want for nothing?",  // HMAC-SHA256, RFC 4231 case 2
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {true, std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",  // case 6
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const auto& c : cases) {
    const std::string got = c.hmac ? platform::sim::HmacSha256Hex(c.key, c.data) : platform::sim::Sha256Hex(c.data);
    EXPECT_EQ(got, c.expected) << c.data.substr(0, 20);
  }
}

TEST(RewardReceipt, ARewardedShowingCarriesAReceiptTheServerVerifiesForThatPlayerOnly) {
  SimAdNetwork ads(SimAdNetwork::Options{.initDelaySeconds = 0, .loadDelaySeconds = 0, .receiptKey = "network-key"});
  std::vector<platform::AdReward> rewards;
  platform::RewardedEvents events;
  events.rewardReceived = [&rewards](const platform::AdUnitId&, const platform::AdReward& r) { rewards.push_back(r); };
  ads.SetRewardedEvents(events);
  ads.Initialize("sdk", [] {});
  ads.Tick(0);
  // Set before the first showing, because the receipt names the player.
  ads.SetUserId("player-1");
  // Same player and same advert unit both times, so the two receipts must differ by their reward
  // id.
  for (int i = 0; i < 2; ++i) {
    ads.LoadRewardedAd("r1");
    ads.Tick(0.1);
    ASSERT_TRUE(ads.IsRewardedAdReady("r1"));
    ads.ShowRewardedAd("r1");
    ads.Tick(0);
    ads.EndShowing(true);
    ads.Tick(0);
  }
  ASSERT_EQ(rewards.size(), 2u);
  const auto first = VerifyAdReceipt("network-key", rewards[0].receipt);
  const auto second = VerifyAdReceipt("network-key", rewards[1].receipt);
  // Both must hold a value before they are dereferenced below.
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->userId, "player-1");
  EXPECT_NE(first->rewardId, second->rewardId);  // each reward is taken once, by its id
  EXPECT_FALSE(VerifyAdReceipt("another-key", rewards[0].receipt));
  std::string altered = rewards[0].receipt;
  // Both ids have 8 characters, so only the signed content changes and not the layout. The
  // signature no longer fits, and a receipt cannot be passed to another player.
  altered.replace(altered.find("player-1"), 8, "player-2");
  EXPECT_FALSE(VerifyAdReceipt("network-key", altered));
}

}  // namespace
}  // namespace jollop::gameserver
