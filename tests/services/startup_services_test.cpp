// The services as start-up leaves them: the facade initialised with the settings asset, the
// device id, sign-in, the sound services and the attribution handler in place; and a start
// without any of the outside services still finishing with clear log lines.
#include <regex>

#include "data/utility.h"
#include "framework/audio/audio_manager.h"
#include "framework/audio/sound_manager.h"
#include "platform/stand_ins/recording_game_services.h"
#include "services/kochava_attribute_handler.h"
#include "services/plugin_manager.h"
#include "services/stand_ins/leaderboard_view.h"
#include "services_world.h"

namespace jollop::services {
namespace {

using testing::ServicesWorld;

TEST_F(ServicesWorld, StartUpBringsUpEveryServiceInItsPlace) {
  Launch();
  PluginManager& plugins = PluginManager::Instance();
  // These two checks are ASSERTs because the lines after them read through adsManager(), which
  // must not be null.
  ASSERT_TRUE(plugins.initialized());
  ASSERT_NE(plugins.adsManager(), nullptr);
  EXPECT_EQ(plugins.adsManager()->rewardedAdUnitId1, "jollop-rewarded-1");
  EXPECT_EQ(plugins.adsManager()->bannerAdUnitId, "jollop-banner");
  // The facade gives out the MD5 of the raw id "device-1", not the id itself, as 32 lowercase hex
  // digits.
  EXPECT_EQ(plugins.deviceId(), data::Utility::Md5Sum("device-1"));
  EXPECT_TRUE(std::regex_match(plugins.deviceId(), std::regex("[0-9a-f]{32}")));
  EXPECT_NE(framework::AudioManager::Instance(), nullptr);
  EXPECT_NE(framework::SoundManager::Instance(), nullptr);
  EXPECT_NE(framework::BackgroundMusic::Instance(), nullptr);
  EXPECT_NE(KochavaAttributeHandler::Instance(), nullptr);

  h().StepSeconds(1);
  EXPECT_TRUE(h().log().Contains("You've successfully logged in"));
  EXPECT_TRUE(standIns().gameServices()->IsSignedIn());
  // Config() is an optional that is dereferenced on the next line, so an empty one has to stop the
  // test here.
  ASSERT_TRUE(standIns().gameServices()->Config().has_value());
  EXPECT_TRUE(standIns().gameServices()->Config()->enableSavedGames);
  // The SDK is initialised with the asset's key, with the privacy flags and the banner set.
  EXPECT_EQ(standIns().ads()->SdkKey(), "jollop-desktop-sdk-key");
  EXPECT_EQ(standIns().ads()->HasUserConsent(), true);
  EXPECT_EQ(standIns().ads()->IsAgeRestrictedUser(), false);
  EXPECT_EQ(standIns().ads()->DoNotSell(), false);
  ASSERT_NE(standIns().ads()->FindBanner("jollop-banner"), nullptr);
  EXPECT_EQ(standIns().ads()->FindBanner("jollop-banner")->background, platform::kOpaqueBlack);
}

// A refused sign-in must not stop the start-up, and a score submitted afterwards must be dropped
// without a report or an "Update Score" line.
TEST_F(ServicesWorld, FailedSignInIsOnlyLoggedAndScoresAreNotSent) {
  StandInOptions options;
  options.signInSucceeds = false;
  Launch(options);
  h().StepSeconds(1);
  EXPECT_TRUE(h().log().Contains("Login failed for some reason"));
  PluginManager::Instance().SubmitScore(7);
  // The extra second gives a report that is sent late time to appear before the list is checked
  // for being empty.
  h().StepSeconds(1);
  EXPECT_TRUE(standIns().gameServices()->ScoreReports().empty());
  EXPECT_FALSE(h().log().Contains("Update Score"));
}

TEST_F(ServicesWorld, SignedInScoreReportGoesToTheConfiguredLeaderboard) {
  Launch();
  // Sign-in has to finish before the score is submitted, since a score from a player who is not
  // signed in is not sent.
  h().StepSeconds(1);
  PluginManager::Instance().SubmitScore(7);
  h().StepSeconds(1);
  // The size is asserted first because the next lines index element 0; it also shows that one
  // submit makes one report.
  ASSERT_EQ(standIns().gameServices()->ScoreReports().size(), 1u);
  EXPECT_EQ(standIns().gameServices()->ScoreReports()[0].score, 7);
  EXPECT_EQ(standIns().gameServices()->ScoreReports()[0].leaderboardId, "jollop_levels");
  EXPECT_TRUE(h().log().Contains("Update Score Success"));
}

}  // namespace
}  // namespace jollop::services

namespace jollop::services {
namespace {

// Two kinds of throw are covered. A std::exception adds its what() text to the log line, while a
// thrown int has no text, so that line carries the service name alone. Both calls must return
// normally, or the test would end at the first.
TEST_F(ServicesWorld, ServiceThatThrowsAtItsStartIsLoggedByName) {
  Launch();
  engine::Node& root = data::OrraGameFramework::Instance().node();
  StartGuarded("the test service", [](engine::Node&) { throw std::runtime_error("no device"); }, root);
  StartGuarded("the odd service", [](engine::Node&) { throw 42; }, root);
  EXPECT_TRUE(h().log().Contains("the test service failed to start: no device; the game goes on without it"));
  EXPECT_TRUE(h().log().Contains("the odd service failed to start; the game goes on without it"));
}

TEST_F(ServicesWorld, MissingOutsideServicesAreLoggedAndTheGameGoesOn) {
  StandInOptions options;
  // All five flags are false, so Launch runs with no outside service provided at all.
  options.provide = {false, false, false, false, false};
  Launch(options);
  for (const char* line : {"ads: no ad-mediation SDK; the game runs without adverts",
                           "ads: no remote-settings service; the stored ad settings apply",
                           "plugin manager: no game services; sign-in and the leaderboard are off",
                           "attribution: no attribution service; the install counts as organic"})
    EXPECT_TRUE(h().log().Contains(line)) << line;
  // The calls from here on must each return without their service. Most have no result to check,
  // so the test passes them simply by getting through.
  PluginManager& plugins = PluginManager::Instance();
  plugins.RequestInterstitial(AdsPosition::GameEnd);
  plugins.ShowBanner();
  plugins.SubmitScore(3);
  plugins.ShowLeaderBoard();
  EXPECT_FALSE(plugins.IsRewardedAdsReady());
  EXPECT_FALSE(KochavaAttributeHandler::HaveCashOut());
  KochavaAttributeHandler::Instance()->TrackLevelMilestone(20);
  EXPECT_TRUE(h().log().Contains("attribution: no attribution service; the level event is not sent"));
  framework::AudioManager::Instance()->Vibrate(framework::VibrateLevel::Heavy);
  h().StepSeconds(5);  // frames keep running
  EXPECT_TRUE(data::OrraGameFramework::Instance().finished());
}

}  // namespace
}  // namespace jollop::services

namespace jollop::services {
namespace {

// Three launches share one leaderboard file: the first writes it, the second reads it back, and
// the third is not signed in and shows a message in place of the row.
TEST_F(ServicesWorld, LeaderboardKeepsTheBestLevelOnDiskAndShowsItOnItsScreen) {
  StandInOptions options;
  options.leaderboardFile = dir / "leaderboard.json";
  // The node is looked up again on each call, so the lambda stays valid after a relaunch has built
  // a new screen.
  auto row = [this](const char* part) {
    return h().host().Find(std::string(LeaderboardView::kName) + "/Panel/Row/" + part)->GetComponent<engine::Text>()->text;
  };
  Launch(options);
  h().StepSeconds(1);
  // The lower score comes second, so a board that kept the latest value would show "Level 5" and
  // fail below.
  for (int level : {7, 5}) PluginManager::Instance().SubmitScore(level);
  h().StepFrames(2);
  PluginManager::Instance().ShowLeaderBoard();
  h().StepFrames(2);
  auto* view = standIns().node().GetComponent<LeaderboardView>();
  ASSERT_TRUE(view->shown());
  EXPECT_EQ(row("Player"), "You");
  EXPECT_EQ(row("Score"), "Level 7");
  ASSERT_TRUE(h().ClickPath(std::string(LeaderboardView::kName) + "/Panel/Close"));
  EXPECT_FALSE(view->shown());

  Launch(options);  // a later run reads the same file
  h().StepSeconds(1);
  PluginManager::Instance().ShowLeaderBoard();
  h().StepFrames(2);
  EXPECT_EQ(row("Score"), "Level 7");

  // The file still holds level 7, so the message comes from the failed sign-in and not from an
  // empty board.
  options.signInSucceeds = false;
  Launch(options);
  h().StepSeconds(1);
  PluginManager::Instance().ShowLeaderBoard();
  h().StepFrames(2);
  EXPECT_EQ(h().host().Find(std::string(LeaderboardView::kName) + "/Panel/Message")->GetComponent<engine::Text>()->text,
            "Not signed in");
}

}  // namespace
}  // namespace jollop::services
