// The ads manager on its own, with the SDK, the remote settings, the draw and the delayed
// calls injected: placement decisions at each position, the remote settings record and its
// exact keys, and the reload schedule after failures.
#include <cmath>
#include <fstream>
#include <random>

#include "platform/ads.h"
#include "platform/stand_ins/file_remote_settings.h"
#include "services/ads/max_ads_manager.h"
#include "services_world.h"

namespace jollop::services {
namespace {

using testing::ServicesWorld;

// An SDK whose ads are always ready; it counts what it is asked to do.
class CountingSdk final : public platform::AdMediation {
 public:
  // Reports success before returning, so the manager's set-up and its first loads are done by the
  // time its constructor ends.
  void Initialize(std::string_view, std::function<void()> initialized) override { initialized(); }
  bool IsInitialized() const override { return true; }
  void SetHasUserConsent(bool) override {}
  void SetIsAgeRestrictedUser(bool) override {}
  void SetDoNotSell(bool) override {}
  void CreateBanner(const platform::AdUnitId&, platform::BannerPosition) override {}
  void SetBannerBackgroundColor(const platform::AdUnitId&, platform::AdColor) override {}
  void ShowBanner(const platform::AdUnitId&) override {}
  void HideBanner(const platform::AdUnitId&) override {}
  // Kept so that a test can fire the events itself, in place of a real ad network.
  void SetInterstitialEvents(platform::InterstitialEvents e) override { interstitial = std::move(e); }
  void LoadInterstitial(const platform::AdUnitId&) override { ++interstitialLoads; }
  bool IsInterstitialReady(const platform::AdUnitId&) const override { return ready; }
  void ShowInterstitial(const platform::AdUnitId& unit) override { shown.push_back(unit); }
  void SetRewardedEvents(platform::RewardedEvents e) override { rewarded = std::move(e); }
  void LoadRewardedAd(const platform::AdUnitId&) override { ++rewardedLoads; }
  bool IsRewardedAdReady(const platform::AdUnitId&) const override { return ready; }
  void ShowRewardedAd(const platform::AdUnitId& unit) override { shown.push_back(unit); }

  // One switch for both kinds of ad and for both units of each.
  bool ready = true;
  int interstitialLoads = 0, rewardedLoads = 0;
  // Units in the order they were shown, interstitial and rewarded together; the "i" and "r" names
  // tell them apart.
  std::vector<std::string> shown;
  platform::InterstitialEvents interstitial;
  platform::RewardedEvents rewarded;
};

// Only the Android ids are filled in, and the tests expect exactly these back from the SDK.
PluginManagerConfig Units() {
  PluginManagerConfig c;
  c.androidInterstitialId1 = "i1";
  c.androidInterstitialId2 = "i2";
  c.androidRewardedId1 = "r1";
  c.androidRewardedId2 = "r2";
  return c;
}

class AdsManagerTest : public ServicesWorld {
 protected:
  // Returned by pointer so that a test can destroy the manager midway. Delayed calls are collected
  // and not run, which leaves their timing to the test.
  std::unique_ptr<MaxAdsManager> Make(MaxAdsManager::RandomSource random) {
    MaxAdsManager::Seams seams;
    seams.sdk = &sdk;
    seams.random = std::move(random);
    seams.later = [this](double seconds, std::function<void()> call) { later.emplace_back(seconds, std::move(call)); };
    return std::make_unique<MaxAdsManager>(Units(), seams);
  }
  // Belongs to the fixture and so outlives the manager, a local of the test that holds a plain
  // pointer to it.
  CountingSdk sdk;
  // The requested delay in seconds and the call itself. Entries stay in the list after a test has
  // run them.
  std::vector<std::pair<double, std::function<void()>>> later;
};

// An ad shows when the draw is not above the percentage. So 30 shows on 30 but not on 31, 0 still
// shows on a draw of 0, and only a negative value such as -1 refuses every draw.
TEST_F(AdsManagerTest, EachPositionComparesItsPercentageWithTheDraw) {
  const struct {
    AdsPosition position;
    int percentage;
    int draw;
    bool shows;
  } cases[] = {
      {AdsPosition::GameMiddle, 30, 30, true},  {AdsPosition::GameMiddle, 30, 31, false},
      {AdsPosition::GameEnd, 0, 0, true},       {AdsPosition::GameEnd, 0, 1, false},
      {AdsPosition::GameStart, 100, 99, true},  {AdsPosition::GameStart, 0, 50, false},
      {AdsPosition::GameStart, 150, 99, true},  {AdsPosition::GameMiddle, -1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "position " << static_cast<int>(c.position) << ", " << c.percentage
                                    << " %, draw " << c.draw);
    // Also checks the range asked for: 0 to 99, both ends included.
    auto ads = Make([&c](int min, int max) {
      EXPECT_EQ(min, 0);
      EXPECT_EQ(max, 99);
      return c.draw;
    });
    // All three get the same value, so a case tests the comparison and not which field a position
    // reads.
    ads->remoteData.start = ads->remoteData.middle = ads->remoteData.end = c.percentage;
    sdk.shown.clear();
    // Set-up has already loaded ads, so only the difference is counted.
    const int loadsBefore = sdk.interstitialLoads;
    ads->RequestInterstitial(c.position);
    EXPECT_EQ(sdk.shown, c.shows ? std::vector<std::string>{"i1"} : std::vector<std::string>{});
    EXPECT_EQ(sdk.interstitialLoads - loadsBefore, 2) << "both units are loaded again in every case";
  }
}

TEST_F(AdsManagerTest, UnknownPositionAlwaysShows) {
  // A draw of 99 against 0 % would refuse any known position, so an ad here can only come from
  // skipping the comparison.
  auto ads = Make([](int, int) { return 99; });
  ads->remoteData.start = ads->remoteData.middle = ads->remoteData.end = 0;
  ads->RequestInterstitial(static_cast<AdsPosition>(7));
  EXPECT_EQ(sdk.shown, std::vector<std::string>{"i1"});
}

TEST_F(AdsManagerTest, ShareShownFollowsThePercentageWithinItsBinomialBound) {
  constexpr int kTrials = 20000;
  const struct {
    int percentage;
    // One more than the percentage, because 0 counts as a hit: at 30 % the 31 draws from 0 to 30
    // show, which is 0.31.
    double expected;  // draws 0..p show
  } cases[] = {{0, 0.01}, {30, 0.31}, {100, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.percentage) + " %");
    // A fixed seed makes the run repeatable, so the test can't fail by chance now and then.
    std::mt19937 generator(12345);
    auto ads = Make([&generator](int min, int max) { return std::uniform_int_distribution<int>(min, max)(generator); });
    ads->remoteData.middle = c.percentage;
    sdk.shown.clear();
    for (int i = 0; i < kTrials; ++i) ads->RequestInterstitial(AdsPosition::GameMiddle);
    const double mean = kTrials * c.expected;
    // At 30 % the mean is 6200 and the bound about 327. At 100 % the bound is 0, so every request
    // has to show.
    const double bound = 5 * std::sqrt(kTrials * c.expected * (1 - c.expected));  // five standard deviations
    EXPECT_NEAR(static_cast<double>(sdk.shown.size()), mean, bound);
  }
}

TEST_F(AdsManagerTest, NothingReadyShowsNothingAndLoadsAgain) {
  auto ads = Make([](int, int) { return 0; });
  sdk.ready = false;
  ads->ShowInterstitial();
  EXPECT_TRUE(sdk.shown.empty());
  // More than a query: when nothing is ready it also starts loading both rewarded units, which the
  // count below relies on.
  EXPECT_FALSE(ads->IsRewardedAdsReady());
  EXPECT_EQ(sdk.rewardedLoads, 2 + 2) << "set-up loads both units, the failed check again";
}

TEST_F(AdsManagerTest, LoadFailuresRetryAfterThreeSecondsAndDisplayFailuresAtOnce) {
  auto ads = Make([](int, int) { return 0; });
  // Counts after set-up, the base for the differences below.
  const int interstitialLoads = sdk.interstitialLoads, rewardedLoads = sdk.rewardedLoads;
  sdk.interstitial.loadFailed("i1", {204, "no fill"});
  sdk.rewarded.loadFailed("r2", {204, "no fill"});
  EXPECT_EQ(sdk.interstitialLoads, interstitialLoads) << "no load before the delay";
  ASSERT_EQ(later.size(), 2u);
  EXPECT_DOUBLE_EQ(later[0].first, 3.0);
  EXPECT_DOUBLE_EQ(later[1].first, 3.0);
  for (auto& [seconds, call] : later) call();
  // One failed unit brings a load of both, so each of the two delayed calls adds two.
  EXPECT_EQ(sdk.interstitialLoads, interstitialLoads + 2);
  EXPECT_EQ(sdk.rewardedLoads, rewardedLoads + 2);

  // These two events reload at once, adding two loads each and no delayed call; the list still
  // holds just the two entries already run.
  sdk.interstitial.displayFailed("i1", {-4205, "display failed"});
  sdk.rewarded.hidden("r1");
  EXPECT_EQ(sdk.interstitialLoads, interstitialLoads + 4);
  EXPECT_EQ(sdk.rewardedLoads, rewardedLoads + 4);
  EXPECT_EQ(later.size(), 2u);

  // A retry due after the manager is gone does nothing.
  later.clear();
  sdk.rewarded.loadFailed("r1", {204, "no fill"});
  // The delayed call now outlives its manager, so it has to notice this and touch neither the
  // manager nor the SDK.
  ads.reset();
  ASSERT_EQ(later.size(), 1u);
  later[0].second();
  EXPECT_EQ(sdk.rewardedLoads, rewardedLoads + 4);
}

TEST_F(AdsManagerTest, RewardEventPaysThePendingCallbackOnce) {
  auto ads = Make([](int, int) { return 0; });
  int paid = 0;
  ads->ShowRewardAds([&paid] { ++paid; });
  EXPECT_EQ(sdk.shown, std::vector<std::string>{"r1"});
  sdk.rewarded.rewardReceived("r1", {"reward", 1});
  // The first event uses up the stored callback, so a repeated one finds nothing left to pay.
  sdk.rewarded.rewardReceived("r1", {"reward", 1});
  EXPECT_EQ(paid, 1);
  EXPECT_FALSE(ads->HasPendingReward());
}

// --- remote settings ---

class RemoteDataTest : public ServicesWorld {
 protected:
  // The temporary stream closes at the end of the statement, so the file is complete before Fetch
  // reads it.
  void WriteSettings(const std::string& json) { std::ofstream(dir / "remote.json") << json; }
  // A manager whose remote fetch completes at once from the test's file.
  std::unique_ptr<MaxAdsManager> Fetch() {
    // Held by the fixture so that it outlives the returned manager, which keeps only a plain
    // pointer to it.
    remote = std::make_unique<platform::sim::FileRemoteSettings>(dir / "remote.json");
    MaxAdsManager::Seams seams;
    seams.remoteSettings = remote.get();
    // Drops delayed calls, as these tests have no use for reloads.
    seams.later = [](double, std::function<void()>) {};
    auto ads = std::make_unique<MaxAdsManager>(Units(), seams);
    // The manager asks for the settings while it is being built, and with no delay set a tick of
    // zero is enough to deliver them.
    remote->Tick(0);
    return ads;
  }
  std::unique_ptr<platform::sim::FileRemoteSettings> remote;
};

TEST_F(RemoteDataTest, EveryKeyHasItsStoredAndItsRemoteDefault) {
  const struct {
    std::int32_t RemoteData::*field;
    const char* storedKey;
    int stored;
    int remote;
  } cases[] = {
      {&RemoteData::banner, "remote_data_banner", 0, 0},     {&RemoteData::start, "remote_data_start", 0, 100},
      {&RemoteData::middle, "remote_data_middle", 100, 100}, {&RemoteData::end, "remote_data_end", 100, 100},
      {&RemoteData::cbi, "remote_data_cbi", 0, 0},           {&RemoteData::cbr, "remote_data_cbr", 0, 0},
      {&RemoteData::androidDollarUI, "android_dollar_ui", 0, 0}, {&RemoteData::iosDollarUI, "ios_dollar_ui", 0, 0},
  };
  // Must be read before the fetch, which saves its own values under the same keys. For "start" the
  // two defaults differ: 0 before, 100 after.
  const RemoteData fresh = RemoteData::Load();
  WriteSettings("{}");
  auto ads = Fetch();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.storedKey);
    EXPECT_EQ(fresh.*c.field, c.stored) << "a fresh install before the fetch";
    EXPECT_EQ(ads->remoteData.*c.field, c.remote) << "a fetch without the key";
    // The fallback of -7 matches no expected value, so a key that was not saved fails the check.
    EXPECT_EQ(prefs->GetInt(c.storedKey, -7), c.remote) << "saved under its stored key";
  }
}

TEST_F(RemoteDataTest, RemoteKeysAndStoredKeysDifferWhereTheyShould) {
  // "middle" and "remote_data_middle" are decoys: if either were read, the result would be 99 or
  // 98 and not 30.
  WriteSettings(R"({"start": 5, "android_middle": 30, "middle": 99, "end": 7, "banner": 1, "cbi": 2, "cbr": 3,
                    "android_dollar_ui": 1, "ios_dollar_ui": 4, "remote_data_middle": 98})");
  auto ads = Fetch();
  EXPECT_EQ(ads->remoteData.middle, 30) << "read from \"android_middle\" only";
  EXPECT_EQ(prefs->GetInt("remote_data_middle", -1), 30);
  EXPECT_FALSE(prefs->HasKey("android_middle"));
  // The two dollar settings are stored under their remote names, without the prefix that the
  // others get.
  EXPECT_FALSE(prefs->HasKey("remote_data_android_dollar_ui"));
  EXPECT_EQ(prefs->GetInt("android_dollar_ui", -1), 1);
  EXPECT_EQ(prefs->GetInt("ios_dollar_ui", -1), 4);
  EXPECT_EQ(prefs->GetInt("remote_data_start", -1), 5);
  // The next launch starts from the saved values.
  const RemoteData next = RemoteData::Load();
  EXPECT_EQ(next.middle, 30);
  EXPECT_EQ(next.start, 5);
  EXPECT_EQ(next.androidDollarUI, 1);
}

TEST_F(RemoteDataTest, FailedFetchStillSavesTheServiceDefaults) {
  // A value from an earlier launch, to show that even a failed fetch replaces it: 40 becomes the
  // remote default of 100.
  prefs->SetInt("remote_data_start", 40);
  auto ads = Fetch();  // no file: the fetch fails
  EXPECT_EQ(ads->remoteData.start, 100);
  EXPECT_EQ(prefs->GetInt("remote_data_start", -1), 100);
}

TEST_F(RemoteDataTest, ValuesChangeOnlyWhenTheFetchCompletes) {
  prefs->SetInt("remote_data_middle", 10);
  WriteSettings(R"({"android_middle": 60})");
  // Delivers after 2 s, so the first tick of 1 s leaves the stored 10 in force and the second
  // brings the 60.
  remote = std::make_unique<platform::sim::FileRemoteSettings>(dir / "remote.json", 2.0);
  MaxAdsManager::Seams seams;
  seams.remoteSettings = remote.get();
  seams.later = [](double, std::function<void()>) {};
  MaxAdsManager ads(Units(), seams);
  remote->Tick(1.0);
  EXPECT_EQ(ads.remoteData.middle, 10);
  remote->Tick(1.0);
  EXPECT_EQ(ads.remoteData.middle, 60);
}

}  // namespace
}  // namespace jollop::services
