// The stand-ins' settings from the settings asset: the shipped values, a bad value logged
// with its default kept, and the remote-settings address joined to the game server.
#include <nlohmann/json.hpp>

#include "engine/headless_host.h"
#include "server/time_manager.h"
#include "services/stand_ins/stand_in_sdks.h"
#include "services_world.h"

namespace jollop::services {
namespace {

using testing::ServicesWorld;

// Each figure here repeats the shipped asset, so a change to the asset has to be made here too.
// The empty endpoint means that no remote-settings address is shipped.
TEST_F(ServicesWorld, ShippedAssetSetsFillLatencyAndVideoLengths) {
  const StandInOptions o = StandInOptions::FromSettingsAsset();
  EXPECT_DOUBLE_EQ(o.ads.fillRate, 1.0);
  EXPECT_DOUBLE_EQ(o.ads.loadDelaySeconds, 1.0);
  EXPECT_DOUBLE_EQ(o.ads.showSeconds, 5.0);
  EXPECT_DOUBLE_EQ(o.ads.rewardedShowSeconds, 16.0);
  EXPECT_EQ(o.attributionNetwork, "FREE");
  EXPECT_TRUE(o.signInSucceeds);
  EXPECT_TRUE(o.remoteSettingsEndpoint.empty());
}

// One document mixes four bad values with one good one, to show that each key is judged by itself.
// Clamping 1.5 would also give a fill rate of 1.0, so the log check is what shows that the value
// was noticed.
TEST(StandInOptions, BadValuesAreLoggedAndTheDefaultKept) {
  engine::HeadlessHost h;
  const StandInOptions o = StandInOptions::FromJson(nlohmann::json::parse(
      R"({"adsFill": 1.5, "adsLatency": "slow", "rewardedSeconds": 20, "attributionNetwork": 3,
          "signInSucceeds": "yes"})"));
  EXPECT_DOUBLE_EQ(o.ads.fillRate, 1.0);
  EXPECT_DOUBLE_EQ(o.ads.loadDelaySeconds, 1.0);
  // The good value is taken although its neighbours are bad: 20 replaces the default.
  EXPECT_DOUBLE_EQ(o.ads.rewardedShowSeconds, 20.0);
  EXPECT_EQ(o.attributionNetwork, "FREE");
  EXPECT_TRUE(o.signInSucceeds);
  for (const char* key : {"\"adsFill\"", "\"adsLatency\"", "\"attributionNetwork\"", "\"signInSucceeds\""})
    EXPECT_TRUE(h.log().Contains(key)) << key;
  EXPECT_FALSE(h.log().Contains("\"rewardedSeconds\""));
}

TEST(StandInOptions, EndpointPathJoinsTheConfiguredServer) {
  engine::HeadlessHost h;
  server::TimeManager::Instance().SetTimeUrl("http://127.0.0.1:8080/times.php");
  // The joined address keeps scheme, host and port, and the path replaces /times.php.
  EXPECT_EQ(StandInSdks::RemoteSettingsUrl("/metrix/settings"), "http://127.0.0.1:8080/metrix/settings");
  EXPECT_EQ(StandInSdks::RemoteSettingsUrl("https://settings.example/v1"), "https://settings.example/v1");
  // An empty setting stays empty even while a server is configured.
  EXPECT_EQ(StandInSdks::RemoteSettingsUrl(""), "");
  // With the server address cleared, a bare path has nothing to join, so the result is empty and a
  // line is logged.
  server::TimeManager::Instance().SetTimeUrl("");
  EXPECT_EQ(StandInSdks::RemoteSettingsUrl("/metrix/settings"), "");
  EXPECT_TRUE(h.log().Contains("no game server configured"));
}

}  // namespace
}  // namespace jollop::services
