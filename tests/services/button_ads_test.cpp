// The rewarded-video button through the real touch routing: a ready video plays and pays
// after it ran to its end; a video closed early pays nothing; without a video the button
// waits and counts, or refuses for a second; the cool-down on the device clock.
#include "data/tables/game_data.h"
#include "engine/core/routine_scheduler.h"
#include "services/ads/button_ads.h"
#include "services/plugin_manager.h"
#include "services/stand_ins/advert_view.h"
#include "services_world.h"

namespace jollop::services {
namespace {

using testing::ServicesWorld;

class ButtonAdsWorld : public ServicesWorld {
 protected:
  ButtonAds& MakeButton(int* rewards, const std::string& name = "Video") {
    engine::Node& node = AddVideoButton(name);
    auto& ads = node.AddComponent<ButtonAds>();
    ads.Init([rewards] { ++*rewards; });
    return ads;
  }
  std::string Notice(const ButtonAds& ads) {
    return ads.loadingAdsNoticeText->node().activeSelf() ? ads.loadingAdsNoticeText->text : std::string("<hidden>");
  }
  int AdsCount() { return data::GameData::Instance().MainProfile().AdsCount(); }
};

TEST_F(ButtonAdsWorld, VideoWatchedToTheEndPaysThePopupAndCountsTheView) {
  Launch();
  h().StepSeconds(2);  // the SDK initialises and both rewarded units load
  ASSERT_TRUE(PluginManager::Instance().IsRewardedAdsReady());
  int rewards = 0;
  ButtonAds& ads = MakeButton(&rewards);
  h().StepFrame();
  const int countBefore = AdsCount();
  ASSERT_TRUE(h().ClickPath("Panel/Video"));
  h().StepFrame();
  EXPECT_TRUE(standIns().ads()->IsShowing());
  EXPECT_TRUE(standIns().ads()->ShowingRewarded());
  EXPECT_EQ(ads.adsShowTime, ButtonAds::DeviceNow());
  h().StepSeconds(10);
  EXPECT_EQ(rewards, 0) << "paid while the video still plays";
  h().StepSeconds(7);
  EXPECT_FALSE(standIns().ads()->IsShowing());
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(AdsCount(), countBefore + 1);
  EXPECT_FALSE(PluginManager::Instance().adsManager()->HasPendingReward());
}

TEST_F(ButtonAdsWorld, VideoClosedEarlyPaysNothingAndKeepsThePendingReward) {
  Launch();
  h().StepSeconds(2);
  int rewards = 0;
  MakeButton(&rewards);
  h().StepFrame();
  const int countBefore = AdsCount();
  ASSERT_TRUE(h().ClickPath("Panel/Video"));
  h().StepSeconds(5);
  ASSERT_TRUE(standIns().ads()->IsShowing());
  standIns().ads()->EndShowing(/*watchedToEnd=*/false);
  h().StepSeconds(20);
  EXPECT_EQ(rewards, 0);
  EXPECT_EQ(AdsCount(), countBefore);
  EXPECT_TRUE(PluginManager::Instance().adsManager()->HasPendingReward());
}

TEST_F(ButtonAdsWorld, WithoutAVideoTheButtonCountsWhileLoadingThenPlays) {
  StandInOptions options;
  options.ads.loadDelaySeconds = 3.5;
  Launch(options);
  int rewards = 0;
  ButtonAds& ads = MakeButton(&rewards);
  h().StepFrame();
  ASSERT_TRUE(h().ClickPath("Panel/Video"));
  EXPECT_TRUE(ads.loading());
  EXPECT_EQ(Notice(ads), "ads loading 0");
  h().StepSeconds(1.01);
  EXPECT_EQ(Notice(ads), "ads loading 1");
  // A click while loading does nothing more than the click tone.
  ASSERT_TRUE(h().ClickPath("Panel/Video"));
  EXPECT_EQ(ads.adsLoadingTime, 2);
  h().StepSeconds(4);
  EXPECT_FALSE(ads.loading());
  EXPECT_EQ(Notice(ads), "<hidden>");
  EXPECT_TRUE(standIns().ads()->IsShowing());
  h().StepSeconds(17);
  EXPECT_EQ(rewards, 1);
}

TEST_F(ButtonAdsWorld, DisablingDuringLoadingResetsTheCounter) {
  StandInOptions options;
  options.ads.loadsSucceed = false;
  Launch(options);
  int rewards = 0;
  ButtonAds& ads = MakeButton(&rewards);
  h().StepFrame();
  ASSERT_TRUE(h().ClickPath("Panel/Video"));
  h().StepSeconds(2.5);
  EXPECT_EQ(Notice(ads), "ads loading 2");
  ads.node().SetActive(false);
  EXPECT_EQ(ads.adsLoadingTime, 0);
  EXPECT_FALSE(ads.loading());
  ads.node().SetActive(true);
  ASSERT_TRUE(h().ClickPath("Panel/Video"));
  EXPECT_EQ(Notice(ads), "ads loading 0");
  // Switching off only the component (a popup's choice was made) also ends the wait: no
  // video starts later from it.
  ads.set_enabled(false);
  EXPECT_FALSE(ads.loading());
  standIns().ads()->SetLoadsSucceed(true);
  h().StepSeconds(8);
  EXPECT_FALSE(standIns().ads()->IsShowing());
}

TEST_F(ButtonAdsWorld, WithoutWaitingTheButtonRefusesForOneSecond) {
  StandInOptions options;
  options.ads.loadsSucceed = false;
  Launch(options);
  int rewards = 0;
  ButtonAds& ads = MakeButton(&rewards);
  ads.waitLoading = false;
  h().StepFrame();
  ASSERT_TRUE(h().ClickPath("Panel/Video"));
  EXPECT_EQ(Notice(ads), "TRY LATER!");
  EXPECT_FALSE(ads.loading());
  h().StepSeconds(1.05);
  EXPECT_EQ(Notice(ads), "<hidden>");
}

TEST_F(ButtonAdsWorld, RewardPaysOnlyMoreThanFourteenSecondsAfterTheStart) {
  Launch();
  int now = 1000;
  ButtonAds::SetDeviceClock([&now] { return now; });
  const struct {
    int watched;
    bool paid;
  } cases[] = {{0, false}, {10, false}, {14, false}, {15, true}, {60, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("watched " + std::to_string(c.watched) + " s");
    int rewards = 0;
    ButtonAds& ads = MakeButton(&rewards, "Video" + std::to_string(c.watched));
    ads.adsShowTime = now;
    now += c.watched;
    ads.AdsFinish();
    EXPECT_EQ(rewards, c.paid ? 1 : 0);
  }
}

TEST_F(ButtonAdsWorld, OnlyTheLatestStartedVideoIsPaid) {
  Launch();
  h().StepSeconds(2);
  int first = 0, second = 0;
  MakeButton(&first, "First");
  MakeButton(&second, "Second");
  h().StepFrame();
  ASSERT_TRUE(h().ClickPath("Panel/First"));
  standIns().ads()->EndShowing(false);  // closed at once; the pending reward stays
  h().StepSeconds(2);                   // the next video loads
  ASSERT_TRUE(h().ClickPath("Panel/Second"));
  h().StepSeconds(17);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace jollop::services

namespace jollop::services {
namespace {

// The advert the player sees: over the game while a video shows, with its countdown; the
// close button ends it early through the real touch routing, which forfeits the reward.
TEST_F(ButtonAdsWorld, AdvertCoversTheGameWithItsCountdownAndCloseButton) {
  Launch();
  h().StepSeconds(2);
  int rewards = 0;
  MakeButton(&rewards);
  h().StepFrame();
  ASSERT_TRUE(h().ClickPath("Panel/Video"));
  h().StepFrames(2);
  engine::Node* advert = h().host().Find(AdvertView::kAdvertName);
  ASSERT_NE(advert, nullptr);
  EXPECT_TRUE(advert->activeSelf());
  auto countdown = [&] { return advert->Find("Countdown")->GetComponent<engine::Text>()->text; };
  EXPECT_EQ(countdown(), "Reward in 16");
  h().StepSeconds(5);
  EXPECT_EQ(countdown(), "Reward in 11");
  EXPECT_FALSE(h().ClickPath("Panel/Video")) << "the advert swallows touches meant for the game";
  ASSERT_TRUE(h().ClickPath(std::string(AdvertView::kAdvertName) + "/Card"));  // a click on the advert
  EXPECT_TRUE(standIns().ads()->IsShowing()) << "clicking the advert does not end it";
  ASSERT_TRUE(h().ClickPath(std::string(AdvertView::kAdvertName) + "/Close"));
  h().StepFrames(2);
  EXPECT_FALSE(standIns().ads()->IsShowing());
  EXPECT_FALSE(advert->activeSelf());
  h().StepSeconds(15);
  EXPECT_EQ(rewards, 0);
}

TEST(AdvertView, CountdownRoundsUpToWholeSeconds) {
  const struct {
    double remaining;
    int shown;
  } cases[] = {{16, 16}, {15.2, 16}, {15.0000001, 15}, {0.01, 1}, {0, 0}, {-0.5, 0}};
  for (const auto& c : cases) EXPECT_EQ(AdvertView::SecondsLeft(c.remaining), c.shown) << c.remaining;
}

}  // namespace
}  // namespace jollop::services

namespace jollop::services {
namespace {

// Failed loads come back through the network's error callback and are asked again three
// seconds later by a timed call on the framework root, for as long as they fail.
TEST_F(ButtonAdsWorld, FailedLoadsAreAskedAgainThreeSecondsLater) {
  StandInOptions options;
  options.ads.loadsSucceed = false;
  options.ads.initDelaySeconds = 0.5;
  options.ads.loadDelaySeconds = 1.0;
  Launch(options);
  auto requests = [this] { return standIns().ads()->LoadRequests("jollop-interstitial-2"); };
  // Loaded at 0.5 s, failed at 1.5 s, asked again at 4.5 s, failed at 5.5 s, again at 8.5 s.
  // Each unit's failure asks for both units, so a unit is asked twice per round (the second
  // ask finds it loading already).
  const struct {
    double at;
    int requests;
  } timeline[] = {{1.0, 1}, {4.4, 1}, {4.6, 3}, {8.4, 3}, {8.6, 5}};
  double now = 0;
  for (const auto& t : timeline) {
    h().StepSeconds(t.at - now);
    now = t.at;
    EXPECT_EQ(requests(), t.requests) << "at " << t.at << " s";
  }
  EXPECT_TRUE(h().log().Contains("ads: interstitial jollop-interstitial-2 failed to load (204 no fill); retrying in 3 s"));
}

}  // namespace
}  // namespace jollop::services
