/*
 * Drives the simulated ad network, the file-backed remote settings, the recording game services
 * and the simulated attribution through their public calls. A test makes a request, moves time on
 * by hand with Tick, then compares the callbacks that arrived and their order. Ad callbacks become
 * lines of text in one shared log, which the tests empty between steps. Results are expected from
 * Tick and not from the call that asked for them, so a check placed before the next Tick still
 * sees the old state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/stand_ins/file_remote_settings.h"
#include "platform/stand_ins/recording_game_services.h"
#include "platform/stand_ins/sim_ad_network.h"
#include "platform/stand_ins/sim_attribution.h"
#include "web_loopback_server.h"

namespace jollop::platform::sim {
namespace {

// Records every ad event as text, in delivery order.
struct AdLog {
  // The fixture's "initialized" line goes in here too, so its place among the ad events is checked
  // as well.
  std::vector<std::string> lines;
  // The callbacks capture this, so the log must stay at one address for as long as they are
  // installed. They are matched to the InterstitialEvents fields by position, so their order here
  // must follow that struct. The load failure is the one line that carries the error code, as in
  // "i.loadFailed i1 -1".
  InterstitialEvents Interstitial() {
    return {
        [this](const AdUnitId& u) { lines.push_back("i.loaded " + u); },
        [this](const AdUnitId& u, const AdError& e) { lines.push_back("i.loadFailed " + u + " " + std::to_string(e.code)); },
        [this](const AdUnitId& u) { lines.push_back("i.displayed " + u); },
        [this](const AdUnitId& u, const AdError&) { lines.push_back("i.displayFailed " + u); },
        [this](const AdUnitId& u) { lines.push_back("i.hidden " + u); },
    };
  }
  // Filled by position like Interstitial(). The reward line ends with the amount, as in "r.reward
  // r1 1"; error codes are left out of both failure lines.
  RewardedEvents Rewarded() {
    return {
        [this](const AdUnitId& u) { lines.push_back("r.loaded " + u); },
        [this](const AdUnitId& u, const AdError&) { lines.push_back("r.loadFailed " + u); },
        [this](const AdUnitId& u) { lines.push_back("r.displayed " + u); },
        [this](const AdUnitId& u, const AdError&) { lines.push_back("r.displayFailed " + u); },
        [this](const AdUnitId& u) { lines.push_back("r.clicked " + u); },
        [this](const AdUnitId& u) { lines.push_back("r.hidden " + u); },
        [this](const AdUnitId& u, const AdReward& r) { lines.push_back("r.reward " + u + " " + std::to_string(r.amount)); },
    };
  }
  // Hands over the lines and leaves the log empty, so each comparison covers just the events since
  // the previous Take.
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

using Lines = std::vector<std::string>;

// The three delays differ (0.5 s to initialise, 1.0 s to load, 5.0 s to show), and the Tick
// amounts in the tests are chosen against them. Changing one means recalculating those amounts.
class SimAdNetworkTest : public ::testing::Test {
 protected:
  SimAdNetworkTest() : ads_(SimAdNetwork::Options{.initDelaySeconds = 0.5, .loadDelaySeconds = 1.0, .showSeconds = 5.0}) {
    ads_.SetInterstitialEvents(log_.Interstitial());
    ads_.SetRewardedEvents(log_.Rewarded());
  }
  // Brings the network to its ready state and leaves the log empty. The ASSERT needs a void
  // function and, when it fails, leaves this helper but not the calling test.
  void Initialized() {
    ads_.Initialize("sdk-key", [this] { log_.lines.push_back("initialized"); });
    ads_.Tick(0.5);
    ASSERT_EQ(log_.Take(), Lines{"initialized"});
  }
  // Declared before log_, so it is built first; the handlers that point into log_ are therefore
  // installed in the constructor body, when both members exist.
  SimAdNetwork ads_;
  AdLog log_;
};

// 0.3 s is short of the 0.5 s start-up delay, so the first Tick delivers just the refused load,
// with code -1. The further 0.2 s completes the start-up.
TEST_F(SimAdNetworkTest, InitialisesAfterTheDelayAndLoadsFailBeforeThat) {
  ads_.Initialize("sdk-key", [this] { log_.lines.push_back("initialized"); });
  EXPECT_EQ(ads_.SdkKey(), "sdk-key");
  ads_.LoadInterstitial("i1");
  EXPECT_TRUE(log_.lines.empty()) << "events wait for the frame loop";
  ads_.Tick(0.3);
  EXPECT_EQ(log_.Take(), Lines{"i.loadFailed i1 -1"});
  EXPECT_FALSE(ads_.IsInitialized());
  ads_.Tick(0.2);
  EXPECT_TRUE(ads_.IsInitialized());
  EXPECT_EQ(log_.Take(), Lines{"initialized"});
}

// The repeated request is counted by LoadRequests, yet it neither restarts the delay nor adds a
// second event: 0.9 + 0.1 s after the first request there is one "i.loaded i1".
TEST_F(SimAdNetworkTest, LoadsSucceedOrFailAfterTheirDelay) {
  Initialized();
  ads_.LoadInterstitial("i1");
  ads_.LoadInterstitial("i1");  // a second request while loading changes nothing
  ads_.Tick(0.9);
  EXPECT_FALSE(ads_.IsInterstitialReady("i1"));
  ads_.Tick(0.1);
  EXPECT_TRUE(ads_.IsInterstitialReady("i1"));
  EXPECT_FALSE(ads_.IsRewardedAdReady("i1")) << "readiness is per kind";
  EXPECT_EQ(log_.Take(), Lines{"i.loaded i1"});
  EXPECT_EQ(ads_.LoadRequests("i1"), 2);

  // A failing load also takes the full load delay before it is reported.
  ads_.SetLoadsSucceed(false);
  ads_.LoadRewardedAd("r1");
  ads_.Tick(1.0);
  EXPECT_FALSE(ads_.IsRewardedAdReady("r1"));
  EXPECT_EQ(log_.Take(), Lines{"r.loadFailed r1"});
}

// The tolerance is five standard deviations of a binomial count. For rate 0.8 that is 5 *
// sqrt(2000 * 0.8 * 0.2), about 89 around an expected 1600. For rates 0 and 1 it is zero, so the
// count must match exactly.
TEST(SimAdNetworkFill, ShareOfLoadsThatFillFollowsTheFillRate) {
  constexpr int kLoads = 2000;
  for (double rate : {0.0, 0.8, 1.0}) {
    SCOPED_TRACE("fill rate " + std::to_string(rate));
    SimAdNetwork ads(SimAdNetwork::Options{.initDelaySeconds = 0, .loadDelaySeconds = 0.5, .fillRate = rate, .seed = 7});
    int filled = 0, failed = 0;
    RewardedEvents events;
    events.loaded = [&filled](const AdUnitId&) { ++filled; };
    events.loadFailed = [&failed](const AdUnitId&, const AdError& e) {
      EXPECT_EQ(e.code, 204);
      ++failed;
    };
    ads.SetRewardedEvents(events);
    ads.Initialize("key", [] {});
    // With no start-up delay, a Tick of zero seconds is enough to initialise.
    ads.Tick(0);
    for (int i = 0; i < kLoads; ++i) {
      // Every load has its own unit id, so an ad that is already loaded cannot affect a later
      // request.
      ads.LoadRewardedAd("r" + std::to_string(i));
      ads.Tick(0.5);
    }
    ads.Tick(0);
    // Each request must end in exactly one of the two outcomes; a lost or doubled event would
    // shift this sum.
    EXPECT_EQ(filled + failed, kLoads);
    const double bound = 5 * std::sqrt(kLoads * rate * (1 - rate));
    EXPECT_NEAR(filled, kLoads * rate, bound);
  }
}

// 1.0 / 60 has no exact binary form, so sixty of them need not add up to exactly 1.0. The load
// must still finish on frame 60 and not one frame late, while 59 frames, about 0.983 s, must not
// be enough.
TEST_F(SimAdNetworkTest, FrameStepsThatAddUpToTheDelayFinishALoad) {
  Initialized();
  ads_.LoadRewardedAd("r1");
  for (int frame = 0; frame < 59; ++frame) ads_.Tick(1.0 / 60);
  EXPECT_FALSE(ads_.IsRewardedAdReady("r1"));
  ads_.Tick(1.0 / 60);
  EXPECT_TRUE(ads_.IsRewardedAdReady("r1"));
}

TEST_F(SimAdNetworkTest, RewardedShowingPaysBeforeItHidesOnlyWhenWatchedToTheEnd) {
  Initialized();
  ads_.LoadRewardedAd("r1");
  ads_.Tick(1.0);
  // Drops "r.loaded r1" so that the next comparison starts with the showing.
  log_.Take();

  ads_.ShowRewardedAd("r1");
  EXPECT_FALSE(ads_.IsRewardedAdReady("r1")) << "showing uses the loaded ad";
  EXPECT_TRUE(ads_.IsShowing());
  ads_.Tick(0.1);
  ads_.ClickShowingAd();
  // 0.1 + 4.9 s reaches the 5 s showing time, so the ad counts as watched to the end and the
  // reward comes before the hidden event.
  ads_.Tick(4.9);
  EXPECT_EQ(log_.Take(), (Lines{"r.displayed r1", "r.clicked r1", "r.reward r1 1", "r.hidden r1"}));
  EXPECT_FALSE(ads_.IsShowing());

  // Closed early: hidden without a reward.
  ads_.LoadRewardedAd("r1");
  ads_.Tick(1.0);
  ads_.ShowRewardedAd("r1");
  ads_.Tick(1.0);
  // One second into a five second showing. The zero-length Tick that follows delivers the hidden
  // event without moving time on.
  ads_.EndShowing(false);
  ads_.Tick(0);
  EXPECT_EQ(log_.Take(), (Lines{"r.loaded r1", "r.displayed r1", "r.hidden r1"}));
  EXPECT_EQ(ads_.Showings("r1"), 2);
}

// Failures keep their place in the event order. The show of the unloaded i1 is reported ahead of
// both loads, although the same Tick delivers all three.
TEST_F(SimAdNetworkTest, ShowsThatCannotDisplayReportFailure) {
  Initialized();
  ads_.ShowInterstitial("i1");  // never loaded
  ads_.LoadInterstitial("i1");
  ads_.LoadInterstitial("i2");
  ads_.Tick(1.0);
  // Affects a single showing: i1 fails although it is loaded, and i2, shown right after it,
  // displays.
  ads_.FailNextDisplay();
  ads_.ShowInterstitial("i1");
  ads_.ShowInterstitial("i2");
  ads_.Tick(0);
  EXPECT_EQ(log_.Take(), (Lines{"i.displayFailed i1", "i.loaded i1", "i.loaded i2", "i.displayFailed i1",
                                "i.displayed i2"}));
  // A display that failed has no hidden event, so i2 alone is reported here.
  ads_.Tick(5.0);
  EXPECT_EQ(log_.Take(), Lines{"i.hidden i2"});
}

TEST_F(SimAdNetworkTest, HandlersCanReloadFromInsideAnEvent) {
  Initialized();
  // Replaces the whole set of handlers and leaves the others empty, so the load and display events
  // of this test must be passed over without a call. The handler calls back into ads_ while Tick
  // is still delivering, which the network has to tolerate.
  ads_.SetInterstitialEvents({.hidden = [this](const AdUnitId& u) {
    log_.lines.push_back("hidden " + u);
    ads_.LoadInterstitial(u);
  }});
  ads_.LoadInterstitial("i1");
  ads_.Tick(1.0);
  ads_.ShowInterstitial("i1");
  ads_.Tick(5.0);
  EXPECT_EQ(log_.Take(), Lines{"hidden i1"});
  ads_.Tick(1.0);
  EXPECT_TRUE(ads_.IsInterstitialReady("i1"));
}

// Runs without Initialized(): banner and privacy calls must work before start-up. The consent flag
// is optional, so "not answered yet" stays distinct from an answer of false.
TEST_F(SimAdNetworkTest, RecordsBannerAndPrivacyFlags) {
  EXPECT_EQ(ads_.FindBanner("b"), nullptr);
  EXPECT_FALSE(ads_.HasUserConsent().has_value());
  ads_.CreateBanner("b", BannerPosition::BottomCenter);
  ads_.SetBannerBackgroundColor("b", kOpaqueBlack);
  ads_.ShowBanner("b");
  ads_.SetHasUserConsent(true);
  ads_.SetIsAgeRestrictedUser(false);
  ads_.SetDoNotSell(false);
  const auto* banner = ads_.FindBanner("b");
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->position, BannerPosition::BottomCenter);
  EXPECT_EQ(banner->background, kOpaqueBlack);
  EXPECT_TRUE(banner->visible);
  ads_.HideBanner("b");
  EXPECT_FALSE(ads_.FindBanner("b")->visible);
  EXPECT_EQ(ads_.HasUserConsent(), true);
  EXPECT_EQ(ads_.IsAgeRestrictedUser(), false);
  EXPECT_EQ(ads_.DoNotSell(), false);
}

class FileRemoteSettingsTest : public ::testing::Test {
 protected:
  // Replaces the file's previous content. The temporary stream is closed at the end of the
  // statement, so the text is written out before a following fetch reads it.
  void Write(const std::string& text) { std::ofstream(path_) << text; }
  struct Completion {
    bool updated, changed;
    int response;
    bool operator==(const Completion&) const = default;
  };
  jollop::test::TempDir dir_;
  // Uses dir_ in its initialiser, so it must stay declared after it.
  std::string path_ = (dir_.path() / "remote.json").string();
  std::vector<Completion> completions_;
  // The handler writes to the fixture's completions_, which therefore gathers the outcome of each
  // fetch in order.
  void Listen(FileRemoteSettings& settings) {
    settings.AddCompletedHandler([this](bool u, bool c, int r) { completions_.push_back({u, c, r}); });
  }
};

TEST_F(FileRemoteSettingsTest, FetchReadsIntegersAfterTheDelay) {
  // One value of each kind that must be refused: text, a fraction, a number above the 32-bit limit
  // of 2147483647, and a boolean. They behave like the absent key "end": HasKey is false and the
  // caller's default comes back.
  Write(R"({"start": 40, "android_middle": 30, "android_dollar_ui": 1, "label": "x", "ratio": 0.5,
            "huge": 99999999999, "flag": true, "negative": -7})");
  FileRemoteSettings settings(path_, 2.0);
  Listen(settings);
  EXPECT_EQ(settings.GetInt("start", 100), 100) << "defaults before any fetch";
  settings.FetchNow();
  settings.Tick(1.9);
  EXPECT_TRUE(completions_.empty());
  EXPECT_EQ(settings.GetInt("start", 100), 100);
  settings.Tick(0.1);
  EXPECT_EQ(completions_, (std::vector<Completion>{{true, true, 200}}));
  EXPECT_EQ(settings.GetInt("start", 100), 40);
  EXPECT_EQ(settings.GetInt("android_middle", 100), 30);
  EXPECT_EQ(settings.GetInt("android_dollar_ui", 0), 1);
  EXPECT_EQ(settings.GetInt("negative", 0), -7);
  for (const char* key : {"label", "ratio", "huge", "flag", "end"}) {
    EXPECT_EQ(settings.GetInt(key, 100), 100) << key;
    EXPECT_FALSE(settings.HasKey(key)) << key;
  }

  settings.FetchNow();
  settings.Tick(2.0);
  EXPECT_EQ(completions_.back(), (Completion{true, false, 200})) << "same values: not changed";
}

// The four fetches meet a missing file, a valid object, broken JSON, and valid JSON that is an
// array and not an object. Each failure completes with response 0, and the 5 read by the second
// fetch outlives the later two.
TEST_F(FileRemoteSettingsTest, FailedFetchStillCompletesAndKeepsEarlierValues) {
  FileRemoteSettings settings(path_);
  Listen(settings);
  settings.FetchNow();
  settings.Tick(0);  // no file yet
  Write(R"({"end": 5})");
  settings.FetchNow();
  settings.Tick(0);
  Write("{ not json");
  settings.FetchNow();
  settings.Tick(0);
  Write("[1, 2]");
  settings.FetchNow();
  settings.Tick(0);
  EXPECT_EQ(completions_, (std::vector<Completion>{{false, false, 0}, {true, true, 200}, {false, false, 0},
                                                    {false, false, 0}}));
  EXPECT_EQ(settings.GetInt("end", 100), 5);
}

TEST(RecordingGameServices, SignInAndScoreReportsResolveOnTick) {
  RecordingGameServices services;
  std::vector<std::string> results;
  // Reported before sign-in, so it is refused even though the sign-in resolves in the same Tick.
  // The refused score is still recorded, with accepted set to false.
  services.ReportScore(3, "board", [&](bool ok) { results.push_back(ok ? "score ok" : "score fail"); });
  services.Initialize({.enableSavedGames = true, .debugLog = true});
  services.SignIn([&](bool ok) { results.push_back(ok ? "signed in" : "sign-in failed"); });
  EXPECT_FALSE(services.IsSignedIn());
  EXPECT_TRUE(results.empty());
  services.Tick();
  EXPECT_TRUE(services.IsSignedIn());
  services.ReportScore(7, "board", [&](bool ok) { results.push_back(ok ? "score ok" : "score fail"); });
  services.ShowLeaderboard("board");
  services.Tick();
  EXPECT_EQ(results, (std::vector<std::string>{"score fail", "signed in", "score ok"}));
  ASSERT_EQ(services.ScoreReports().size(), 2u);
  EXPECT_FALSE(services.ScoreReports()[0].accepted);
  EXPECT_EQ(services.ScoreReports()[1].score, 7);
  EXPECT_TRUE(services.ScoreReports()[1].accepted);
  EXPECT_EQ(services.LeaderboardsShown(), std::vector<std::string>{"board"});
  EXPECT_TRUE(services.Config()->enableSavedGames);

  RecordingGameServices failing(false);
  failing.Initialize({});
  // Starts as true so that a callback that did not run would fail the check below.
  bool outcome = true;
  failing.SignIn([&](bool ok) { outcome = ok; });
  failing.Tick();
  EXPECT_FALSE(outcome);
  EXPECT_FALSE(failing.IsSignedIn());
}

// Length and content both tell the two kinds of install apart: "FREE" gives at most 50 characters
// and no "network" key, while a named network gives more than 50 and carries its name.
TEST(SimAttribution, TextLengthAndNetworkFollowTheConfiguredInstall) {
  const std::string organic = SimAttribution::AttributionTextFor("FREE");
  const std::string paid = SimAttribution::AttributionTextFor("paid_network");
  EXPECT_LE(organic.size(), 50u);
  EXPECT_GT(paid.size(), 50u);
  EXPECT_EQ(nlohmann::json::parse(paid).at("network"), "paid_network");
  EXPECT_FALSE(nlohmann::json::parse(organic).contains("network"));
}

TEST(SimAttribution, AnnouncesOnceWhenAvailableAndRecordsEvents) {
  SimAttribution attribution("paid_network", 1.0);
  std::vector<std::string> seen;
  attribution.SetAttributionChangedHandler([&] {
    seen.push_back(attribution.AttributionText());
    // The handler removes itself while it is running. This is its last statement, so no capture is
    // read after the stored function has been replaced.
    attribution.SetAttributionChangedHandler({});
  });
  attribution.Tick(0.5);
  EXPECT_TRUE(attribution.AttributionText().empty());
  attribution.Tick(0.5);
  // Well past the 1.0 s delay; the removed handler must not be called again, so seen keeps one
  // entry.
  attribution.Tick(1.0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], SimAttribution::AttributionTextFor("paid_network"));
  EXPECT_FALSE(attribution.HasHandler());

  attribution.SendEvent({AttributionEventType::AdView, "Jollop Level Complete", {{"level", 50}, {"dollar", 12.5}}});
  ASSERT_EQ(attribution.Events().size(), 1u);
  EXPECT_EQ(attribution.Events()[0].type, AttributionEventType::AdView);
  // Values keep the order in which they were sent, and 12.5 is exact in binary, so plain equality
  // works.
  EXPECT_EQ(attribution.Events()[0].values[1], (std::pair<std::string, double>{"dollar", 12.5}));
}

}  // namespace
}  // namespace jollop::platform::sim
